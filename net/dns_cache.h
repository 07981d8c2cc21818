// The name-resolution cache: host names become socket addresses for the connection pool.
// Look-ups run on worker threads and their results are shared by every requester of the same
// host; numeric addresses need no look-up. Housekeeping sweeps entries nobody used lately.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tavrik {

// One resolved address; the port field stays 0 until the pool fills it in.
struct HostAddress {
    bool ipv6 = false;
    union {
        sockaddr_in v4;
        sockaddr_in6 v6;
    } address{};

    // The port in network byte order, from the field of the current family.
    std::uint16_t NetworkPort() const noexcept { return ipv6 ? address.v6.sin6_port : address.v4.sin_port; }
    void SetNetworkPort(std::uint16_t port) noexcept {
        if (ipv6) address.v6.sin6_port = port;
        else address.v4.sin_port = port;
    }
    socklen_t Length() const noexcept { return ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
    const sockaddr* Get() const noexcept { return reinterpret_cast<const sockaddr*>(&address); }
};

// The blocking look-up run by the asynchronous job. With numericOnly only numeric IPv4 and
// IPv6 texts are accepted. The output's port field is left as it was.
bool ResolveHostName(HostAddress& out, const std::string& host, bool numericOnly);

// Program-wide cache, created on first use and emptied at process exit (which waits for the
// look-ups still running).
class DnsCache {
public:
    // Resolved addresses not used for this long are dropped by the sweep.
    static constexpr std::int64_t kUnusedLifetimeSeconds = 300;
    // A failed look-up nobody consumed is forgotten this long after the failure.
    static constexpr std::int64_t kFailureLifetimeSeconds = 5;
    // Resolve waits this long for a running look-up before giving up on it.
    static constexpr std::int64_t kResolveWaitSeconds = 6;

    static DnsCache& Instance();

    DnsCache() = default;
    ~DnsCache();
    DnsCache(const DnsCache&) = delete;
    DnsCache& operator=(const DnsCache&) = delete;

    // The address of the host, waiting for a look-up when needed (about 6 s at most).
    bool Resolve(const std::string& host, HostAddress& out);
    // The address when it is cached or numeric; otherwise makes sure a look-up runs and
    // returns false at once.
    bool LookupOrStart(const std::string& host, HostAddress& out);
    // Drops stale entries and finished look-ups, with the wall clock as now.
    void Sweep();
    // The same with a given now (whole seconds of the wall clock).
    void SweepAt(std::int64_t now);

    bool IsCached(const std::string& host) const;
    bool IsPending(const std::string& host) const;

private:
    struct Resolved {
        HostAddress address;
        std::int64_t lastUsed = 0;
    };
    struct Pending {
        bool failed = false;
        std::int64_t failedAt = 0;
    };

    // Copies a cached address out and marks it used; the caller holds mutex_.
    bool TakeCached(const std::string& host, HostAddress& out);
    void RunLookup(const std::string& host);
    void DropFinishedLookups();  // caller holds lookupMutex_

    mutable std::mutex mutex_;  // guards resolved_ and pending_
    std::unordered_map<std::string, Resolved> resolved_;
    std::unordered_map<std::string, Pending> pending_;

    std::mutex lookupMutex_;  // guards lookups_; never held together with mutex_
    std::vector<std::future<void>> lookups_;
};

// Whole seconds of the wall clock, the time base of the cache, the pool and the time-outs.
std::int64_t WallSeconds() noexcept;

}  // namespace Tavrik
