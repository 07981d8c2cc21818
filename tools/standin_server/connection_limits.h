// How the stand-in server treats its connections, so that misbehaving clients cannot hold it up
// or make it misbehave: a thread for each connection, so that slow clients hold up only
// themselves, and descriptors for all of them; once the threads run out, the connection idle
// longest is closed for a new one; a read time-out
// on every wait and a budget of time for every request (all of it until the request has come
// whole, then its waits on the client), a bound on each request head (431 beyond it), a listen
// backlog that holds a burst of connections, a stated limit on each request body (413 beyond it)
// and on the bodies of all
// connections together, counted by the bytes they have received (503 beyond it), and a 400 at
// once for a malformed or ambiguous Content-Length (a request that also gives a
// Transfer-Encoding is ambiguous). A body is taken only by its Content-Length: no client of the
// server sends one in chunks, which is refused with 411, and a request without a length has no
// body. Requests that ask for the tests' faults (reply_faults.h) are refused with 403 unless the
// tests started the server so. A refused request's connection is closed once the client has had
// a moment to finish sending, so that the refusal is not lost to a reset. The port is the
// server's alone: it does not start on a port another server listens on.
#pragma once

#include "tools/standin_server/body_room.h"
#include "tools/standin_server/connection_threads.h"
#include "tools/standin_server/idle_connections.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace Tavrik::Standin {

// The largest request body the server takes: above the largest cell or file a test uploads.
inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{64} << 20;
// Request bodies being received at once, by the bytes each has received: a request whose
// announced body does not fit in what is left is answered 503 before it is read, and one whose
// bytes pass it as they arrive is answered 503 then. Tests may choose less.
inline constexpr std::size_t kMaxBodiesInFlightBytes = std::size_t{256} << 20;
// Connections the listening socket queues before they are accepted.
inline constexpr int kListenBacklog = 512;
// Connections served at once, each on a thread of its own while it is open: room for well over
// a thousand clients that trickle their requests beside the program's own connections, which
// then wait for none of them. A thread costs little more than its stack's address space (8 MB,
// 16 GB for all of them, resident only as far as used); connections past this wait for a thread.
// Tests that fill them all choose fewer.
inline constexpr std::size_t kMaxConnectionThreads = 2048;
// Descriptors the server keeps for itself beside one a connection: its storage and data files,
// the listening socket and the connections accepted while they wait for a thread.
inline constexpr std::size_t kSpareFileDescriptors = 512;
// Seconds a connection may go without sending anything while a request is read.
inline constexpr int kReadTimeoutSeconds = 5;
// How long, in all, one request may take of its worker's time on the client: from its first
// byte until its head and its body have come, however fast the client sends, and then every wait
// for room to write its answer. A client that trickles its bytes, or that sends bytes without
// end, loses the connection then; the server's own work on the request does not count.
inline constexpr std::chrono::milliseconds kDefaultRequestWaitBudget{10000};
// The most a request head may hold, its request line and the blank line that ends it included:
// the program's heads are under 1 KiB and 20 lines. A head past either bound is refused with 431,
// read no further.
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxRequestHeadLines = 100;

// Whether the server takes the controls with which tests make it misbehave.
enum class TestControls { kOff, kOn };

// The HTTP server with these limits applied; it serves each connection itself so that the waits
// of every request are counted.
class LimitedServer : public httplib::Server {
public:
    LimitedServer(std::chrono::milliseconds requestWaitBudget, std::size_t connectionThreads, TestControls testControls,
                  std::size_t bodiesInFlightBytes = kMaxBodiesInFlightBytes);

    // Raises the backlog of the bound listening socket; false when it cannot.
    bool RaiseListenBacklog();
    // The connections open, each served or waiting for a thread; none before the server listens.
    std::size_t OpenConnections();
    // The bytes of the bodies being received that have arrived.
    std::size_t BodyBytesInFlight() const noexcept { return bodyRoom_.Used(); }

private:
    // The listening socket's options: the port is this server's alone.
    void TakePortAlone(int socket);
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestWaitBudget_;
    IdleConnections idle_;
    // Made by the library when it starts listening, and kept until it stops, while no
    // connection is served any longer.
    std::atomic<ConnectionThreads*> threads_{nullptr};
    BodyRoom bodyRoom_;
    std::atomic<int> listeningSocket_{-1};
};

}  // namespace Tavrik::Standin
