// The connections of the stand-in server that wait for their next request, so that a connection
// that finds every thread taken does not wait behind clients that merely keep theirs open: the
// one idle longest is closed and its thread serves the newcomer. HTTP lets a server close an
// idle connection at any time; a client sends its next request on a new one.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace Tavrik::Standin {

class IdleConnections {
public:
    // The connection on `socket` waits for its next request from now on.
    void Enter(int socket);
    // Its wait has ended; false when it was closed meanwhile for another connection, which then
    // ends it. The socket stays open until its own thread closes it, so its number is not reused
    // while it is listed here.
    bool Leave(int socket);
    // Shuts down the connection idle longest, which wakes its thread; false when none is idle.
    bool CloseLongestIdle();

private:
    std::mutex mutex_;
    std::uint64_t entries_ = 0;
    // Sockets by the order in which they began to wait, and the order of each socket.
    std::map<std::uint64_t, int> byAge_;
    std::unordered_map<int, std::uint64_t> ageOf_;
    // Sockets shut down whose threads have not yet left.
    std::set<int> closed_;
};

}  // namespace Tavrik::Standin
