/*
 * Puts real sockets into a ConnectionPool with Release, takes them out with Connect and watches
 * the count per endpoint with IdleCount. A socket that Connect returns belongs to the caller
 * again, so the tests close what they took out. Ageing is driven by times passed to SweepAt, and
 * failing or stalled connects use loopback ports or an unresolvable name, so no outside server has
 * to answer.
 */
#include "net/connection_pool.h"

#include "net/dns_cache.h"
#include "tests/net/loopback_listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>

namespace {

using namespace Tavrik;

int NewSocket() {
    return socket(AF_INET, SOCK_STREAM, 0);
}

// F_GETFD succeeds for an open descriptor and fails for a closed one. The system reuses numbers,
// so a socket opened in between could make a closed one look open; call it before opening another.
bool IsOpen(std::int64_t fd) {
    return fcntl(static_cast<int>(fd), F_GETFD) != -1;
}

TEST(ConnectionPool, HandsOutTheOldestFirstAndForgetsEmptyEndpoints) {
    ConnectionPool pool;
    const int first = NewSocket();
    const int second = NewSocket();
    pool.Release("host.test", 80, first, false);
    pool.Release("host.test", 80, second, true);
    pool.Release("host.test", 80, -1, false);  // ignored
    EXPECT_EQ(pool.IdleCount("host.test", 80), 2u);
    // Both flags start opposite to the expected result, so the checks prove that Connect wrote
    // them.
    bool ipv6 = true;
    bool fresh = true;
    EXPECT_EQ(pool.Connect("host.test", 80, ipv6, fresh), first);
    EXPECT_FALSE(ipv6);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(pool.Connect("host.test", 80, ipv6, fresh), second);
    EXPECT_TRUE(ipv6);
    EXPECT_EQ(pool.IdleCount("host.test", 80), 0u);
    close(first);
    close(second);
}

TEST(ConnectionPool, EndpointsDifferByPortAndExactHost) {
    ConnectionPool pool;
    const int a = NewSocket();
    const int b = NewSocket();
    pool.Release("host.test", 80, a, false);
    pool.Release("host.test", 8080, b, false);
    EXPECT_EQ(pool.IdleCount("HOST.test", 80), 0u);
    bool ipv6 = false;
    bool fresh = false;
    EXPECT_EQ(pool.Connect("host.test", 8080, ipv6, fresh), b);
    EXPECT_EQ(pool.Connect("host.test", 80, ipv6, fresh), a);
    close(a);
    close(b);
}

TEST(ConnectionPool, SweepClosesConnectionsIdleForMoreThan180Seconds) {
    ConnectionPool pool;
    const int old = NewSocket();
    pool.Release("host.test", 80, old, false);
    const std::int64_t releasedAt = WallSeconds();
    pool.SweepAt(releasedAt + 180);  // exactly 180 s: kept
    EXPECT_EQ(pool.IdleCount("host.test", 80), 1u);
    EXPECT_TRUE(IsOpen(old));
    pool.SweepAt(releasedAt + 182);  // more than 180 s even if the clock ticked since the release
    EXPECT_EQ(pool.IdleCount("host.test", 80), 0u);
    // The sweep itself closed the socket, so this test has no close of its own; a second one could
    // hit an unrelated descriptor with the same number.
    EXPECT_FALSE(IsOpen(old));
}

TEST(ConnectionPool, UnresolvableOrRefusedEndpointsGiveNoSocket) {
    ConnectionPool pool;
    bool ipv6 = false;
    bool fresh = true;
    EXPECT_EQ(pool.Connect("no-such-host.invalid", 80, ipv6, fresh), -1);
    EXPECT_FALSE(fresh);
    std::uint16_t closedPort = 0;
    {
        // The inner scope destroys the listener, which leaves a port number where nothing listens
        // any more.
        Testing::LoopbackListener listener;
        closedPort = listener.Port();
    }
    EXPECT_EQ(pool.Connect("127.0.0.1", closedPort, ipv6, fresh), -1);
    EXPECT_EQ(pool.IdleCount("127.0.0.1", closedPort), 0u);
}

TEST(ConnectionPool, FreshConnectionIsNonBlocking) {
    ConnectionPool pool;
    Testing::LoopbackListener listener;
    bool ipv6 = true;
    bool fresh = false;
    const std::int64_t fd = pool.Connect("127.0.0.1", listener.Port(), ipv6, fresh);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(ipv6);
    EXPECT_TRUE(fcntl(static_cast<int>(fd), F_GETFL) & O_NONBLOCK);
    close(static_cast<int>(fd));
}

TEST(ConnectionPool, ConnectThatCannotCompleteTimesOut) {
    // A listener that never accepts and whose queue is full drops further SYNs, so a connect to
    // it stays pending until the caller gives up.
    Testing::LoopbackListener listener(0);
    std::vector<int> fillers;
    // The fillers are non-blocking, so each connect returns at once, finished or not; their
    // results do not matter, only that they fill the queue.
    for (int i = 0; i < 8; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener.Port());
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(fd);
    }
    // Gives the kernel time to settle the fillers' handshakes before the measured connect starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ConnectionPool pool;
    pool.SetConnectTimeoutMs(500);
    bool ipv6 = false;
    bool fresh = false;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t fd = pool.Connect("127.0.0.1", listener.Port(), ipv6, fresh);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Closed before the skip below, which returns from the test.
    for (const int filler : fillers) close(filler);
    if (fd >= 0) {
        close(static_cast<int>(fd));
        GTEST_SKIP() << "this system completed a connect to a full listen queue";
    }
    // The lower bound leaves 100 ms of slack under the 500 ms set above; the upper one shows that
    // this setting, not a far longer system limit, ended the wait.
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

}  // namespace
