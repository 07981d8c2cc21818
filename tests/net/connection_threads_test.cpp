// The stand-in's threads once every one is taken: a connection that arrives waits, and one thread
// is freed for it, by closing the connection idle longest or else by the first connection to
// finish a request; a second connection between two requests keeps its thread.
#include "tools/standin_server/connection_threads.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

namespace {

using Tavrik::Standin::ConnectionThreads;
using Tavrik::Standin::IdleConnections;

// A task that holds its thread until released, as a connection in the middle of a request.
struct HeldTask {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

TEST(ConnectionThreads, OneThreadIsFreedForEachWaitingConnection)
{
    IdleConnections idle;
    ConnectionThreads threads(1, idle);
    HeldTask held;
    std::atomic<int> served{0};
    threads.enqueue([released = held.released, &served] {
        released.wait();
        ++served;
    });
    EXPECT_FALSE(threads.FreeForWaitingConnection()) << "no connection waits";
    // The one thread is taken and no connection is idle: the newcomer waits.
    threads.enqueue([&served] { ++served; });
    EXPECT_TRUE(threads.FreeForWaitingConnection()) << "the first connection between two requests";
    EXPECT_FALSE(threads.FreeForWaitingConnection()) << "a thread is already being freed for it";
    held.release.set_value();
    threads.shutdown();
    EXPECT_EQ(served, 2);
    EXPECT_FALSE(threads.FreeForWaitingConnection());
}

TEST(ConnectionThreads, ClosingTheConnectionIdleLongestFreesTheThreadForANewcomer)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    IdleConnections idle;
    ConnectionThreads threads(1, idle);
    HeldTask held;
    threads.enqueue([released = held.released] { released.wait(); });
    idle.Enter(pair[0]);
    threads.enqueue([] {});
    char byte = 0;
    EXPECT_EQ(::recv(pair[1], &byte, 1, 0), 0) << "the idle connection is closed";
    EXPECT_FALSE(threads.FreeForWaitingConnection()) << "its thread is being freed for the newcomer";
    EXPECT_FALSE(idle.Leave(pair[0]));
    held.release.set_value();
    threads.shutdown();
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
