/*
 * Takes host names through the states of DnsCache: unknown, pending once LookupOrStart has begun a
 * look-up, and cached once an answer is in. Resolve waits for the outcome, while LookupOrStart
 * answers at once with what is known. Numeric addresses are cached without a pending phase, and
 * ageing is tested by passing future times to SweepAt instead of waiting.
 */
#include "net/dns_cache.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace Tavrik;

TEST(DnsCache, NumericAddressesNeedNoLookUp) {
    DnsCache cache;
    HostAddress address;
    ASSERT_TRUE(cache.LookupOrStart("127.0.0.1", address));
    EXPECT_FALSE(address.ipv6);
    EXPECT_EQ(address.address.v4.sin_family, AF_INET);
    EXPECT_EQ(ntohl(address.address.v4.sin_addr.s_addr), INADDR_LOOPBACK);
    // A host name alone says nothing about a port, so the field is zero until the caller sets it.
    EXPECT_EQ(address.NetworkPort(), 0);
    ASSERT_TRUE(cache.LookupOrStart("::1", address));
    EXPECT_TRUE(address.ipv6);
    EXPECT_EQ(address.address.v6.sin6_family, AF_INET6);
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&address.address.v6.sin6_addr));
    EXPECT_TRUE(cache.IsCached("::1"));
    EXPECT_FALSE(cache.IsPending("::1"));
}

TEST(DnsCache, ResolveHostNameKeepsThePortAndRefusesNamesWhenNumericOnly) {
    HostAddress address;
    address.SetNetworkPort(htons(8089));
    ASSERT_TRUE(ResolveHostName(address, "10.1.2.3", true));
    EXPECT_EQ(ntohs(address.NetworkPort()), 8089);
    // The numeric-only mode refuses a name even if the system could resolve it, as the last call
    // here does.
    EXPECT_FALSE(ResolveHostName(address, "localhost", true));
    EXPECT_FALSE(ResolveHostName(address, "", false));
    ASSERT_TRUE(ResolveHostName(address, "localhost", false));
    EXPECT_EQ(ntohs(address.NetworkPort()), 8089);
}

TEST(DnsCache, NamesAreLookedUpOnceAndShared) {
    DnsCache cache;
    HostAddress address;
    EXPECT_FALSE(cache.LookupOrStart("localhost", address));  // starts the look-up
    // The look-up runs beside this thread and may already have finished, so either state is right.
    EXPECT_TRUE(cache.IsPending("localhost") || cache.IsCached("localhost"));
    ASSERT_TRUE(cache.Resolve("localhost", address));
    EXPECT_TRUE(cache.IsCached("localhost"));
    EXPECT_FALSE(cache.IsPending("localhost"));
    EXPECT_TRUE(cache.LookupOrStart("localhost", address));
    EXPECT_FALSE(cache.IsCached("LOCALHOST"));  // keys are exact bytes
}

TEST(DnsCache, FailedLookUpIsConsumedOnceThenStartedAgain) {
    DnsCache cache;
    HostAddress address;
    EXPECT_FALSE(cache.Resolve("no-such-host.invalid", address));
    // Resolve took the failure out of the cache, so the name is unknown again and the next
    // LookupOrStart begins a new look-up.
    EXPECT_FALSE(cache.IsPending("no-such-host.invalid"));
    EXPECT_FALSE(cache.IsCached("no-such-host.invalid"));
    EXPECT_FALSE(cache.LookupOrStart("no-such-host.invalid", address));
    EXPECT_TRUE(cache.IsPending("no-such-host.invalid"));
    EXPECT_FALSE(cache.Resolve("no-such-host.invalid", address));
    EXPECT_FALSE(cache.IsPending("no-such-host.invalid"));
}

TEST(DnsCache, SweepDropsUnusedAddressesAndOldFailures) {
    DnsCache cache;
    HostAddress address;
    ASSERT_TRUE(cache.Resolve("127.0.0.1", address));
    const std::int64_t usedAt = WallSeconds();
    // An address is kept at 299 s without use and dropped at 302 s; the margin above 300 absorbs a
    // clock tick between the use and the reading of usedAt.
    cache.SweepAt(usedAt + 299);
    EXPECT_TRUE(cache.IsCached("127.0.0.1"));
    cache.SweepAt(usedAt + 302);
    EXPECT_FALSE(cache.IsCached("127.0.0.1"));

    // A failure nobody consumed stays pending until a sweep more than 5 s after it.
    EXPECT_FALSE(cache.LookupOrStart("unused-failure.invalid", address));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        cache.SweepAt(WallSeconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!cache.IsPending("unused-failure.invalid")) break;
        // Pretends that 7 s have passed, which makes a failure already noted older than 5 s. While
        // the look-up still runs the name stays pending, and the loop tries again until the
        // deadline.
        cache.SweepAt(WallSeconds() + 7);
    }
    EXPECT_FALSE(cache.IsPending("unused-failure.invalid"));
}

}  // namespace
