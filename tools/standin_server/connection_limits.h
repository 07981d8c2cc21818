// How the stand-in server treats its connections, so that misbehaving clients cannot hold it up
// or make it misbehave: enough workers that slow clients cannot take them all, a read time-out
// on every connection, a listen backlog that holds a burst of connections, a stated limit on
// request bodies (413 beyond it) and a 400 at once for a malformed or ambiguous Content-Length.
#pragma once

#include <httplib.h>

#include <cstddef>

namespace Tavrik::Standin {

// The largest request body the server takes: above the largest cell or file a test uploads.
inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{64} << 20;
// Connections the listening socket queues before they are accepted.
inline constexpr int kListenBacklog = 512;
// Worker threads: each connection holds one while it is open.
inline constexpr std::size_t kWorkerThreads = 128;
// Seconds a connection may go without sending anything while a request is read.
inline constexpr int kReadTimeoutSeconds = 5;

// Sets the limits on a server before it binds.
void ApplyConnectionLimits(httplib::Server& server);
// Raises the backlog of the bound listening socket; false when it cannot.
bool RaiseListenBacklog();

}  // namespace Tavrik::Standin
