// The keep-alive connection pool.
#include "net/connection_pool.h"

#include "net/dns_cache.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Tavrik {

namespace {

// Hands out connected TCP sockets per endpoint: an idle one if there is one, otherwise a new one
// whose host goes through DnsCache. A socket handed out leaves idle_ and belongs to the caller
// until Release brings it back, stamped with the time of its return. Release appends and Connect
// takes from the front, so each endpoint's list runs from oldest to newest, which the sweep relies
// on. The mutex guards idle_ and is not held while a name is resolved or a connection made.
bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Connects without blocking for longer than the time-out; on success the socket is left in
// non-blocking mode, which is what the transport wants anyway.
bool ConnectWithTimeout(int fd, const HostAddress& address, int timeoutMs) {
    if (!SetNonBlocking(fd)) return false;
    if (connect(fd, address.Get(), address.Length()) == 0) return true;
    // A non-blocking connect normally reports EINPROGRESS; another error means that the attempt
    // has already failed.
    if (errno != EINPROGRESS) return false;
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    // POLLOUT says only that the attempt has ended, and a refused connection is reported as ready
    // too; SO_ERROR holds the outcome, with 0 for connected.
    int error = 0;
    socklen_t length = sizeof(error);
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

ConnectionPool& ConnectionPool::Instance() {
    static ConnectionPool pool;
    return pool;
}

ConnectionPool::~ConnectionPool() {
    std::lock_guard lock(mutex_);
    for (auto& [endpoint, connections] : idle_)
        for (const Idle& connection : connections)
            if (connection.socket >= 0) close(static_cast<int>(connection.socket));
    idle_.clear();
}

std::int64_t ConnectionPool::Connect(const std::string& host, std::uint16_t port, bool& ipv6, bool& fresh) {
    fresh = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = idle_.find(Endpoint{host, port}); it != idle_.end()) {
            // Copied, since the erase below destroys the element. front() needs a non-empty list,
            // which holds because an endpoint is dropped with its last connection, here and in
            // SweepAt.
            const Idle oldest = it->second.front();
            it->second.erase(it->second.begin());
            if (it->second.empty()) idle_.erase(it);
            ipv6 = oldest.ipv6;
            return oldest.socket;
        }
    }
    HostAddress address;
    if (!DnsCache::Instance().Resolve(host, address)) return -1;
    // Set only now, because Resolve overwrites the whole address, port included.
    address.SetNetworkPort(htons(port));
    const int fd = socket(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!ConnectWithTimeout(fd, address, connectTimeoutMs_)) {
        close(fd);
        return -1;
    }
    // A request larger than the socket's buffer goes out in several sends; without this its
    // last short piece would wait for the server's delayed acknowledgement of the one before.
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    ipv6 = address.ipv6;
    fresh = true;
    return fd;
}

void ConnectionPool::Release(const std::string& host, std::uint16_t port, std::int64_t socket, bool ipv6) {
    if (socket == -1) return;
    std::lock_guard lock(mutex_);
    idle_[Endpoint{host, port}].push_back(Idle{socket, ipv6, WallSeconds()});
}

void ConnectionPool::Sweep() {
    SweepAt(WallSeconds());
}

void ConnectionPool::SweepAt(std::int64_t now) {
    std::lock_guard lock(mutex_);
    for (auto it = idle_.begin(); it != idle_.end();) {
        auto& connections = it->second;
        std::size_t expired = 0;
        // Stops at the first connection young enough to stay: with now 1000, releases at 815, 819
        // and 820 give ages 185, 181 and 180, so two are closed and the third is kept.
        while (expired < connections.size() && now - connections[expired].releasedAt > kIdleLifetimeSeconds) {
            if (connections[expired].socket >= 0) close(static_cast<int>(connections[expired].socket));
            ++expired;
        }
        connections.erase(connections.begin(), connections.begin() + static_cast<std::ptrdiff_t>(expired));
        it = connections.empty() ? idle_.erase(it) : std::next(it);
    }
}

std::size_t ConnectionPool::IdleCount(const std::string& host, std::uint16_t port) const {
    std::lock_guard lock(mutex_);
    auto it = idle_.find(Endpoint{host, port});
    return it == idle_.end() ? 0 : it->second.size();
}

}  // namespace Tavrik
