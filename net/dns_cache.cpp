// Asynchronous host-name look-ups with a shared result cache.
#include "net/dns_cache.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace Tavrik {

namespace {

// Turns host names into addresses on background threads and shares the results. On a miss,
// LookupOrStart enters the host in pending_ and launches RunLookup, which either moves it to
// resolved_ or marks it failed; Resolve meanwhile polls both maps in short steps until one of them
// answers or its time is up. mutex_ guards the two maps and lookupMutex_ the futures, and the two
// are not held together.
constexpr auto kWaitStep = std::chrono::milliseconds(10);

// Replaces the address, keeping the output's port as the callers expect.
void Store(HostAddress& out, const void* socketAddress, bool ipv6) {
    // The steps below overwrite the port, first with zeros and then with the source's, so it is
    // saved here and put back last.
    const std::uint16_t port = out.NetworkPort();
    out.address = {};
    out.ipv6 = ipv6;
    std::memcpy(&out.address, socketAddress, ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
    out.SetNetworkPort(port);
}

bool ParseNumeric(const std::string& host, HostAddress& out) {
    sockaddr_in v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        Store(out, &v4, false);
        return true;
    }
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        Store(out, &v6, true);
        return true;
    }
    return false;
}

// Frees a getaddrinfo result on every way out.
struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) freeaddrinfo(head);
    }
};

}  // namespace

std::int64_t WallSeconds() noexcept {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool ResolveHostName(HostAddress& out, const std::string& host, bool numericOnly) {
    if (host.empty()) return false;
    if (ParseNumeric(host, out)) return true;
    if (numericOnly) return false;
    AddrInfoList list;
    if (getaddrinfo(host.c_str(), nullptr, nullptr, &list.head) != 0) return false;
    const addrinfo* chosen = nullptr;
    // The first IPv6 entry wins wherever it stands, and the IPv4 loop does nothing once one is
    // found: from an IPv4 entry followed by an IPv6 one, the second is chosen.
    for (const addrinfo* entry = list.head; entry && !chosen; entry = entry->ai_next)
        if (entry->ai_family == AF_INET6 && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in6)) chosen = entry;
    for (const addrinfo* entry = list.head; entry && !chosen; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in)) chosen = entry;
    if (!chosen) return false;
    Store(out, chosen->ai_addr, chosen->ai_family == AF_INET6);
    return true;
}

DnsCache& DnsCache::Instance() {
    static DnsCache cache;
    return cache;
}

DnsCache::~DnsCache() {
    {
        // mutex_ has to be free again before the futures are waited for: a running RunLookup takes
        // it to store its result, and the two would wait for each other.
        std::lock_guard lock(mutex_);
        resolved_.clear();
        pending_.clear();
    }
    std::lock_guard lock(lookupMutex_);
    lookups_.clear();  // each future waits for its look-up
}

bool DnsCache::TakeCached(const std::string& host, HostAddress& out) {
    auto it = resolved_.find(host);
    if (it == resolved_.end()) return false;
    // The caller holds mutex_. Renewing the time here keeps a name in regular use from being
    // swept.
    it->second.lastUsed = WallSeconds();
    out = it->second.address;
    return true;
}

bool DnsCache::Resolve(const std::string& host, HostAddress& out) {
    out = {};
    {
        std::lock_guard lock(mutex_);
        if (TakeCached(host, out)) return true;
    }
    if (LookupOrStart(host, out)) return true;
    const std::int64_t start = WallSeconds();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (TakeCached(host, out)) return true;
            auto pending = pending_.find(host);
            // Neither cached nor pending, for example because another waiter has already collected
            // the failure.
            if (pending == pending_.end()) return false;
            if (pending->second.failed) {
                // Collecting the failure frees the name, so that the next call starts a new
                // look-up.
                pending_.erase(pending);
                return false;
            }
        }
        std::this_thread::sleep_for(kWaitStep);
        // Only the wait ends here; the look-up runs on and may still fill the cache for a later
        // call.
        if (WallSeconds() - start >= kResolveWaitSeconds) return false;
    }
}

bool DnsCache::LookupOrStart(const std::string& host, HostAddress& out) {
    out = {};
    {
        std::lock_guard lock(mutex_);
        if (TakeCached(host, out)) return true;
        if (pending_.count(host)) return false;
    }
    if (ParseNumeric(host, out)) {
        std::lock_guard lock(mutex_);
        resolved_[host] = Resolved{out, WallSeconds()};
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        // Checked again, as another thread may have entered the host while the lock was free.
        // Entering it before the launch gives RunLookup an entry to mark.
        if (pending_.count(host)) return false;
        pending_[host] = Pending{};
    }
    // The future is kept because the destructor of one from std::async waits for its task, which
    // would make this call block.
    auto lookup = std::async(std::launch::async, [this, host] { RunLookup(host); });
    std::lock_guard lock(lookupMutex_);
    lookups_.push_back(std::move(lookup));
    DropFinishedLookups();
    return false;
}

void DnsCache::RunLookup(const std::string& host) {
    HostAddress address;
    if (ResolveHostName(address, host, false)) {
        std::lock_guard lock(mutex_);
        // Both maps change under one lock; a waiter that found the host in neither would report
        // failure.
        resolved_[host] = Resolved{address, WallSeconds()};
        pending_.erase(host);
        return;
    }
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(host); it != pending_.end() && !it->second.failed) {
        it->second.failed = true;
        it->second.failedAt = WallSeconds();
    }
}

void DnsCache::Sweep() {
    SweepAt(WallSeconds());
}

void DnsCache::SweepAt(std::int64_t now) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(resolved_, [now](const auto& entry) { return now - entry.second.lastUsed > kUnusedLifetimeSeconds; });
        // Only failures age; a running look-up keeps its entry however long it takes.
        std::erase_if(pending_, [now](const auto& entry) {
            return entry.second.failed && now - entry.second.failedAt > kFailureLifetimeSeconds;
        });
    }
    std::lock_guard lock(lookupMutex_);
    DropFinishedLookups();
}

void DnsCache::DropFinishedLookups() {
    // The caller holds lookupMutex_. Erasing an unfinished future would block until its look-up
    // ended, so only ready ones go.
    std::erase_if(lookups_, [](const std::future<void>& lookup) {
        return lookup.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

bool DnsCache::IsCached(const std::string& host) const {
    std::lock_guard lock(mutex_);
    return resolved_.count(host) != 0;
}

// A failed look-up still counts as pending until Resolve or the sweep removes it, and
// LookupOrStart starts no new one before that.
bool DnsCache::IsPending(const std::string& host) const {
    std::lock_guard lock(mutex_);
    return pending_.count(host) != 0;
}

}  // namespace Tavrik
