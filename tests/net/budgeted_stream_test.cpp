// The stand-in's connection stream, apart from the server, on a socket pair: a request that keeps
// coming is cut off at its budget however fast its client sends, in its head as in its body, and
// once it has come whole the server's own work on it does not count.
#include "tools/standin_server/body_room.h"
#include "tools/standin_server/budgeted_stream.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kStreamWaitTimeout{5000};
constexpr milliseconds kStreamBudget{300};
constexpr Tavrik::Standin::HeadBounds kStreamUnbounded{std::numeric_limits<std::size_t>::max(),
                                                 std::numeric_limits<std::size_t>::max()};

// A connected socket pair whose client end a thread keeps full until the pair is closed.
class FloodedPair {
public:
    FloodedPair()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~FloodedPair()
    {
        stop_ = true;
        if (fds_[0] >= 0) ::shutdown(fds_[0], SHUT_RDWR);
        if (flooder_.joinable()) flooder_.join();
        for (const int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    FloodedPair(const FloodedPair&) = delete;
    FloodedPair& operator=(const FloodedPair&) = delete;

    bool Open() const { return fds_[0] >= 0; }
    int ServerEnd() const { return fds_[0]; }
    void Send(const std::string& bytes) const { ::send(fds_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // From now on the client sends without pause, faster than the server reads.
    void Flood()
    {
        flooder_ = std::thread([this] {
            const std::string bytes(4096, 'x');
            while (!stop_ && ::send(fds_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0) {
            }
        });
    }

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread flooder_;
};

// Reads a little at a time, as the library reads, with a moment's work after each read, until a
// read fails or five seconds have gone; how long it read.
Clock::duration ReadUntilCutOff(Tavrik::Standin::BudgetedStream& stream)
{
    const auto start = Clock::now();
    char bytes[64];
    while (Clock::now() - start < std::chrono::seconds(5) && stream.read(bytes, sizeof bytes) > 0)
        std::this_thread::sleep_for(milliseconds(1));
    return Clock::now() - start;
}

TEST(BudgetedStream, ARequestThatKeepsComingIsCutOffAtItsBudget)
{
    for (const bool inBody : {false, true}) {
        SCOPED_TRACE(inBody ? "body" : "head");
        FloodedPair pair;
        ASSERT_TRUE(pair.Open());
        Tavrik::Standin::BudgetedStream stream(pair.ServerEnd(), kStreamWaitTimeout, kStreamWaitTimeout, kStreamUnbounded);
        Tavrik::Standin::BodyRoom room(std::numeric_limits<std::size_t>::max() / 2);
        stream.StartRequest(kStreamBudget);
        if (inBody) stream.StartBody(std::size_t{1} << 40, room);
        pair.Flood();
        const auto took = ReadUntilCutOff(stream);
        EXPECT_LT(took, std::chrono::seconds(2)) << "the request kept coming past its budget";
        stream.EndBody();
    }
}

// A head past its bounds fails the read that passes them, and the stream says why.
TEST(BudgetedStream, AHeadPastItsBoundsFails)
{
    for (const auto& [bounds, head] :
         {std::pair{Tavrik::Standin::HeadBounds{16, 100}, std::string(17, 'x')},
          std::pair{Tavrik::Standin::HeadBounds{1000, 2}, std::string("a\nb\nc\n")}}) {
        FloodedPair pair;
        ASSERT_TRUE(pair.Open());
        Tavrik::Standin::BudgetedStream stream(pair.ServerEnd(), kStreamWaitTimeout, kStreamWaitTimeout, bounds);
        stream.StartRequest(kStreamBudget);
        pair.Send(head);
        char byte = 0;
        std::size_t read = 0;
        while (stream.read(&byte, 1) == 1) ++read;
        EXPECT_LT(read, head.size()) << head;
        EXPECT_TRUE(stream.HeadTooLarge()) << head;
        stream.StartRequest(kStreamBudget);
        EXPECT_FALSE(stream.HeadTooLarge()) << "the next request starts afresh";
    }
}

// Once the body's last byte has come, the server may work on the request for longer than the
// budget and still write its answer: only waits on the client count then.
TEST(BudgetedStream, TheServersOwnWorkDoesNotCount)
{
    FloodedPair pair;
    ASSERT_TRUE(pair.Open());
    Tavrik::Standin::BudgetedStream stream(pair.ServerEnd(), kStreamWaitTimeout, kStreamWaitTimeout, kStreamUnbounded);
    Tavrik::Standin::BodyRoom room(1024);
    stream.StartRequest(kStreamBudget);
    pair.Send("0123456789");
    stream.StartBody(10, room);
    char body[10];
    std::size_t read = 0;
    for (ssize_t n = 0; read < sizeof body && (n = stream.read(body + read, sizeof body - read)) > 0;)
        read += static_cast<std::size_t>(n);
    ASSERT_EQ(read, sizeof body);
    std::this_thread::sleep_for(kStreamBudget * 2);
    EXPECT_EQ(stream.write("answer", 6), 6);
    stream.EndBody();
}

}  // namespace
