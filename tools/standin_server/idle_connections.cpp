// Idle connections of the stand-in server; see idle_connections.h.
#include "tools/standin_server/idle_connections.h"

#include <sys/socket.h>

namespace Tavrik::Standin {

void IdleConnections::Enter(int socket)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t age = entries_++;
    byAge_.emplace(age, socket);
    ageOf_[socket] = age;
}

bool IdleConnections::Leave(int socket)
{
    std::lock_guard lock(mutex_);
    if (closed_.erase(socket) != 0) return false;
    const auto found = ageOf_.find(socket);
    if (found != ageOf_.end()) {
        byAge_.erase(found->second);
        ageOf_.erase(found);
    }
    return true;
}

bool IdleConnections::CloseLongestIdle()
{
    std::lock_guard lock(mutex_);
    if (byAge_.empty()) return false;
    const int socket = byAge_.begin()->second;
    byAge_.erase(byAge_.begin());
    ageOf_.erase(socket);
    closed_.insert(socket);
    // Its thread is waiting in poll on the socket: the shut-down wakes it with an end of file.
    ::shutdown(socket, SHUT_RDWR);
    return true;
}

}  // namespace Tavrik::Standin
