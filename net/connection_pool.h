// Idle keep-alive TCP connections per endpoint (host text and port), and the making of new
// ones: resolve through the name cache, connect with a time-out, switch to non-blocking mode.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tavrik {

// Program-wide pool, created on first use; at process exit it closes every idle socket.
// There is no limit on the number of idle connections: the sweep bounds their age instead.
class ConnectionPool {
public:
    // Idle connections older than this are closed by the sweep.
    static constexpr std::int64_t kIdleLifetimeSeconds = 180;
    // A connect that has not completed by then is abandoned, so that an unreachable host can
    // neither stall a worker nor shut-down for the system's own (minutes-long) SYN retries.
    static constexpr int kDefaultConnectTimeoutMs = 10000;

    static ConnectionPool& Instance();

    ConnectionPool() = default;
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A socket for the endpoint, or -1. A pooled socket comes back with fresh false and may
    // have been closed by the server meanwhile: the caller probes it.
    std::int64_t Connect(const std::string& host, std::uint16_t port, bool& ipv6, bool& fresh);
    // Keeps the connection for reuse; -1 is ignored.
    void Release(const std::string& host, std::uint16_t port, std::int64_t socket, bool ipv6);
    // Closes the connections idle for more than 180 s, with the wall clock as now.
    void Sweep();
    // The same with a given now (whole seconds of the wall clock).
    void SweepAt(std::int64_t now);

    void SetConnectTimeoutMs(int milliseconds) noexcept { connectTimeoutMs_ = milliseconds; }
    // Idle connections kept for the endpoint.
    std::size_t IdleCount(const std::string& host, std::uint16_t port) const;

private:
    struct Endpoint {
        std::string host;
        std::uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };
    struct EndpointHash {
        std::size_t operator()(const Endpoint& key) const noexcept {
            return std::hash<std::string>()(key.host) ^ (static_cast<std::size_t>(key.port) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Idle {
        std::int64_t socket = -1;
        bool ipv6 = false;
        std::int64_t releasedAt = 0;
    };

    mutable std::mutex mutex_;
    std::unordered_map<Endpoint, std::vector<Idle>, EndpointHash> idle_;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
};

}  // namespace Tavrik
