// Routes with which the tests of the HTTP clients and of the request encoding exercise the
// transports against a real server:
//   GET|HEAD /test/bytes?size=N[&chunked=1]  N bytes (byte i is i mod 251), length-delimited or chunked
//   GET /test/peer                           the client's port, telling one connection from another
//   GET /test/close                          a short answer, then the server closes the connection
//   GET /test/status?code=N                  that status without a body
//   GET /test/repeated                       two "X-Repeated" headers
//   ANY /test/echo                           the request head as JSON: method, headers, body size
//   POST /test/reply                         deciphers the request field and answers its member
//                                            "reply" (a text) as the body
//   GET /test/in-flight                      what the server holds for its clients, as JSON:
//                                            "connections" open (this one included) and
//                                            "bodyBytes", the room taken by the bodies being
//                                            received; tests wait for these rather than for a time
// Every route but the last honours the failure modes of reply_faults.h.
#pragma once

#include "tools/standin_server/connection_limits.h"

#include <httplib.h>

namespace Tavrik::Standin {

// Largest body /test/bytes sends.
inline constexpr std::size_t kMaxTestBytes = std::size_t{64} << 20;

void AddTestRoutes(LimitedServer& server);

}  // namespace Tavrik::Standin
