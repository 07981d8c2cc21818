// Waiting for a server to close the keep-alive connection the pool keeps for it, for tests whose
// next request must find that connection closed rather than race the server's close.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "net/connection_pool.h"

namespace Tavrik::Testing {

// True once the server has closed the connection the pool keeps for the endpoint (its end of
// the stream can be read), within a minute; the connection goes back to the pool either way.
// False when the pool keeps none.
inline bool PooledConnectionClosedByServer(const std::string& host, std::uint16_t port)
{
    constexpr int kWaitMs = 60000;
    bool ipv6 = false;
    bool fresh = false;
    const std::int64_t socket = ConnectionPool::Instance().Connect(host, port, ipv6, fresh);
    if (socket < 0) return false;
    if (fresh) {
        ::close(static_cast<int>(socket));
        return false;
    }
    pollfd waiting{static_cast<int>(socket), POLLIN, 0};
    const bool closed = ::poll(&waiting, 1, kWaitMs) == 1;
    ConnectionPool::Instance().Release(host, port, socket, ipv6);
    return closed;
}

}  // namespace Tavrik::Testing
