// The stand-in server under misbehaving clients, on loopback: slow clients do not hold up a
// normal request, not even six hundred of them, nor do keep-alive clients that hold every
// thread, a request that waits on its client ends at its budget, bodies in flight are
// bounded in total by the bytes they have received, so that bodies sent a byte at a time keep
// none out, malformed or ambiguous Content-Length headers and status codes that could not go
// on the wire are answered with 400, a body in chunks is refused with 411 unread and a request
// without a length has no body, a request head past its bound in bytes or lines is refused with
// 431 and read no further, the update host holds a piece of a file at a time, not the file, for
// clients that do not read, a burst of connections is taken in full, a body over
// the stated limit is refused with 413, a second server does not start on its port, and the
// routes and headers with which tests make the server misbehave are there only when the tests
// start it so. Where an outcome depends on what the server has begun, the tests wait for the
// server to report it (/test/in-flight), not for a time: on a loaded machine the server may
// begin the connections of one test far apart.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/net/standin_process.h"
#include "tests/support/temp_folder.h"
#include "tools/standin_server/connection_limits.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every read and write of these tests gives up after this long, so a failure cannot hang them.
constexpr int kSocketTimeoutSeconds = 10;

// A blocking loopback connection that closes itself.
class Connection {
public:
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (fd_ < 0) return;
        timeval timeout{kSocketTimeoutSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Close();
    }
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return fd_ >= 0; }
    bool Send(const std::string& bytes)
    {
        return Open() && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The status code of the first response line, or 0 when none arrives.
    int ReadStatus()
    {
        std::string line;
        char c = 0;
        while (Open() && line.size() < 200 && ::recv(fd_, &c, 1, 0) == 1 && c != '\n') line += c;
        return line.rfind("HTTP/1.1 ", 0) == 0 && line.size() >= 12 ? std::stoi(line.substr(9, 3)) : 0;
    }
    // The status of an answer without a body, read to the end of its head so that the next
    // answer on the connection can be read.
    int ReadBodilessAnswer()
    {
        const int status = ReadStatus();
        std::string tail;
        char c = 0;
        while (status != 0 && tail.size() < 4000 && tail.find("\r\n\r\n") == std::string::npos &&
               ::recv(fd_, &c, 1, 0) == 1)
            tail += c;
        return status;
    }
    // The head of an answer, up to and with the blank line that ends it; empty when none comes.
    std::string ReadHead()
    {
        std::string head;
        char c = 0;
        while (Open() && head.size() < 8000 && head.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &c, 1, 0) == 1)
            head += c;
        return head.find("\r\n\r\n") == std::string::npos ? std::string() : head;
    }
    // The next `count` bytes, fewer when the connection ends first.
    std::string ReadBytes(std::size_t count)
    {
        std::string bytes(count, '\0');
        std::size_t done = 0;
        ssize_t n = 0;
        while (Open() && done < count && (n = ::recv(fd_, bytes.data() + done, count - done, 0)) > 0)
            done += static_cast<std::size_t>(n);
        bytes.resize(done);
        return bytes;
    }
    // Everything the server sends until it closes the connection.
    std::string ReadToEnd()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t n = 0;
        while (Open() && (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    // True when the server closes the connection within the time.
    bool ClosedWithin(std::chrono::milliseconds time)
    {
        pollfd waiting{fd_, POLLIN, 0};
        char c = 0;
        return Open() && ::poll(&waiting, 1, static_cast<int>(time.count())) == 1 && ::recv(fd_, &c, 1, 0) == 0;
    }
    // True once the server has answered or closed the connection, without waiting.
    bool Answered()
    {
        pollfd waiting{fd_, POLLIN, 0};
        return Open() && ::poll(&waiting, 1, 0) == 1;
    }

private:
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

int StatusOf(int port, const std::string& request)
{
    Connection connection(port);
    return connection.Send(request) ? connection.ReadStatus() : 0;
}

// What the server holds for its clients, as its test control reports it.
struct Held {
    std::size_t connections = 0;
    std::size_t bodyBytes = 0;
};

Held HeldBy(int port)
{
    Connection connection(port);
    if (!connection.Send("GET /test/in-flight HTTP/1.1\r\nHost: loopback\r\nConnection: close\r\n\r\n")) return {};
    const std::string answer = connection.ReadToEnd();
    const std::size_t body = answer.find("\r\n\r\n");
    const auto held = nlohmann::json::parse(body == std::string::npos ? "" : answer.substr(body + 4), nullptr, false);
    if (!held.is_object() || !held["connections"].is_number_unsigned() || !held["bodyBytes"].is_number_unsigned()) return {};
    return {held["connections"].get<std::size_t>(), held["bodyBytes"].get<std::size_t>()};
}

// Waits until the server holds what `wanted` looks for; false when it has not within a minute,
// far more than a loaded machine needs.
bool ServerHolds(int port, const std::function<bool(const Held&)>& wanted)
{
    for (const auto deadline = Clock::now() + std::chrono::minutes(1); Clock::now() < deadline;) {
        if (wanted(HeldBy(port))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class StandinConnections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { standin_ = std::make_unique<Tavrik::Testing::StandinProcess>(); }
    static void TearDownTestSuite() { standin_.reset(); }
    void SetUp() override { ASSERT_GT(standin_->Port(), 0) << "the stand-in did not start"; }

    static int Port() { return standin_->Port(); }
    static int StatusOf(const std::string& request) { return ::StatusOf(Port(), request); }

    static inline std::unique_ptr<Tavrik::Testing::StandinProcess> standin_;
};

constexpr char kNormalRequest[] = "GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\n\r\n";
// A request head sent one byte at a time: its first byte, then the rest.
constexpr char kHeadStart[] = "G";
constexpr char kHeadRest[] = "ET /test/status HTTP/1.1\r\nX-Slow: ";

// Slow clients, each sending its opening bytes at once, then one byte every 200 ms (the next
// one of `trickled`, then 'x') until it is dropped or the test ends: the per-read time-out
// never passes, only the budget of the whole request can end them.
class Tricklers {
public:
    Tricklers(int port, int count, const std::string& opening = kHeadStart, std::string trickled = kHeadRest)
    {
        for (int i = 0; i < count; ++i) {
            slow_.push_back(std::make_unique<Connection>(port));
            if (!slow_.back()->Send(opening)) ++failedToStart_;
        }
        thread_ = std::thread([this, trickled = std::move(trickled)] {
            for (std::size_t at = 0; !stop_; ++at) {
                {
                    std::lock_guard lock(mutex_);
                    for (auto& connection : slow_) connection->Send(std::string(1, at < trickled.size() ? trickled[at] : 'x'));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    ~Tricklers()
    {
        stop_ = true;
        thread_.join();
    }
    Tricklers(const Tricklers&) = delete;
    Tricklers& operator=(const Tricklers&) = delete;

    int FailedToStart() const { return failedToStart_; }
    // How many of them the server has answered or closed: it gives one up only at its budget.
    int GivenUp()
    {
        std::lock_guard lock(mutex_);
        int answered = 0;
        for (auto& connection : slow_) answered += connection->Answered() ? 1 : 0;
        return answered;
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> slow_;
    int failedToStart_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Once the server holds every trickler's connection, a normal request is answered while none
// of them has been given up: it waited for none of their threads (a trickler is given up only
// at its budget, seconds away).
void ExpectNormalRequestAnsweredBeside(int port, Tricklers& tricklers, std::size_t count)
{
    ASSERT_EQ(tricklers.FailedToStart(), 0);
    // The tricklers' connections and the one asking.
    ASSERT_TRUE(ServerHolds(port, [count](const Held& held) { return held.connections > count; }));
    EXPECT_EQ(StatusOf(port, kNormalRequest), 204);
    EXPECT_EQ(tricklers.GivenUp(), 0) << "the request was answered only once a trickler's budget ran out";
}

TEST_F(StandinConnections, TricklingClientsDoNotHoldUpANormalRequest)
{
    Tricklers tricklers(Port(), 50);
    ExpectNormalRequestAnsweredBeside(Port(), tricklers, 50);
}

// Six hundred tricklers at the default budget, which the run command's stand-in meets: each
// has a connection of its own, so a normal request is answered at once beside them.
TEST_F(StandinConnections, SixHundredTricklersDoNotHoldUpANormalRequest)
{
    Tricklers tricklers(Port(), 600);
    ExpectNormalRequestAnsweredBeside(Port(), tricklers, 600);
}

// A request that waits on its client loses its connection at the budget, a second here, well
// before the read time-out would end it; tricklers beside it do not hold up a normal request.
TEST(StandinRequestBudget, ARequestWaitingOnItsClientLosesItsConnectionAtTheBudget)
{
    Tavrik::Testing::StandinProcess standin({"--request-wait-ms", "1000"});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const Tricklers tricklers(standin.Port(), 140);
    EXPECT_EQ(tricklers.FailedToStart(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = Clock::now();
    EXPECT_EQ(StatusOf(standin.Port(), kNormalRequest), 204);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));

    Connection stalled(standin.Port());
    ASSERT_TRUE(stalled.Send("GET /test/status HTTP/1.1\r\n"));
    const auto start = Clock::now();
    // The server gives up on the head: it closes, or answers 400 first.
    const int answer = stalled.ReadStatus();
    EXPECT_TRUE(answer == 0 || answer == 400) << answer;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(Tavrik::Standin::kReadTimeoutSeconds));
}

// The head of a request to echo a body of `length` bytes.
std::string EchoHead(std::size_t length)
{
    return "POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

const std::string kSmallBody = EchoHead(5) + "12345";

// Four bodies of the largest size announced and sent a byte at a time, the whole room for
// bodies by their lengths, hold only the bytes they have sent: thirty requests with bodies
// beside them are all taken. A server of its own, whose budget lets the bodies stay however
// long the test takes.
TEST(StandinBodies, BodiesNotYetSentKeepNoneOut)
{
    using Tavrik::Standin::kMaxBodiesInFlightBytes;
    using Tavrik::Standin::kMaxRequestBodyBytes;
    Tavrik::Testing::StandinProcess standin({"--request-wait-ms", "600000"});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    constexpr std::size_t kDrippers = kMaxBodiesInFlightBytes / kMaxRequestBodyBytes;
    Tricklers drippers(standin.Port(), static_cast<int>(kDrippers), EchoHead(kMaxRequestBodyBytes), "");
    ASSERT_EQ(drippers.FailedToStart(), 0);
    // Their connections and the one asking, and bytes of their bodies come.
    ASSERT_TRUE(ServerHolds(standin.Port(), [](const Held& held) {
        return held.connections > kDrippers && held.bodyBytes >= 2 * kDrippers;
    }));
    int taken = 0;
    for (int i = 0; i < 30; ++i) taken += StatusOf(standin.Port(), kSmallBody) == 200 ? 1 : 0;
    EXPECT_EQ(taken, 30);
    EXPECT_LT(HeldBy(standin.Port()).bodyBytes, 4096u) << "the bodies hold more than they have sent";
    EXPECT_EQ(drippers.GivenUp(), 0);
}

// With the room for bodies made small, bodies that have come nearly whole fill it: a body begun
// before them is refused as its next bytes come, and a small body from its head, both with 503;
// a body given up gives its room back.
TEST(StandinBodies, BodiesInFlightAreBoundedInTotalByWhatTheyHaveReceived)
{
    constexpr std::size_t kBody = std::size_t{1} << 20;
    constexpr std::size_t kHolders = 4;
    Tavrik::Testing::StandinProcess standin({"--request-wait-ms", "600000", "--bodies-in-flight-mb", "4"});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const int port = standin.Port();
    Connection begun(port);
    ASSERT_TRUE(begun.Send(EchoHead(kBody) + "x"));
    ASSERT_TRUE(ServerHolds(port, [](const Held& held) { return held.bodyBytes == 1; }));
    std::vector<std::unique_ptr<Connection>> holders;
    for (std::size_t i = 0; i < kHolders; ++i) {
        holders.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(holders.back()->Send(EchoHead(kBody) + std::string(kBody - 1, 'x')));
    }
    // All but three bytes of the 4 MiB.
    ASSERT_TRUE(ServerHolds(port, [](const Held& held) { return held.bodyBytes == 1 + kHolders * (kBody - 1); }));

    begun.Send(std::string(64 * 1024, 'x'));
    EXPECT_EQ(begun.ReadStatus(), 503);
    EXPECT_EQ(StatusOf(port, kSmallBody), 503);
    holders.pop_back();
    ASSERT_TRUE(ServerHolds(port, [](const Held& held) { return held.bodyBytes == (kHolders - 1) * (kBody - 1); }));
    EXPECT_EQ(StatusOf(port, kSmallBody), 200);
}

// A client that sends `opening`, then `piece` `count` times as fast as the server takes them, then
// `ending`: the server answers `status` before the flood is over, and holds under 16 MiB more at
// its peak for it. A server of its own, whose peak is this test's alone.
void ExpectFloodRefused(const std::string& opening, const std::string& piece, int count, const std::string& ending,
                        int status)
{
    Tavrik::Testing::StandinProcess standin;
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const std::uint64_t before = standin.PeakResidentKib();
    ASSERT_GT(before, 0u) << "the system does not say what the server holds";
    Connection connection(standin.Port());
    ASSERT_TRUE(connection.Send(opening));
    std::thread sender([&] {
        for (int i = 0; i < count && connection.Send(piece); ++i) {
        }
        connection.Send(ending);
    });
    EXPECT_EQ(connection.ReadStatus(), status);
    sender.join();
    EXPECT_LT(standin.PeakResidentKib() - before, 16u * 1024) << "KiB more at the server's peak";
}

// A hundred MiB in chunks: no client of the server sends a body so, which could only be measured
// once read, and it is refused from its head, unread.
TEST(StandinBodies, AChunkedBodyIsRefusedUnread)
{
    ExpectFloodRefused("POST /storage/1 HTTP/1.1\r\nHost: loopback\r\nTransfer-Encoding: chunked\r\n\r\n",
                       "100000\r\n" + std::string(std::size_t{1} << 20, 'x') + "\r\n", 100, "0\r\n\r\n", 411);
}

// Request heads past their bounds, in bytes or in lines, and however they pass them (in many
// short lines, in a few long ones, in the request line alone), are refused with 431 and their
// connections closed; a head within both bounds is answered.
TEST_F(StandinConnections, HeadsPastTheirBoundsAreRefused)
{
    using Tavrik::Standin::kMaxRequestHeadBytes;
    using Tavrik::Standin::kMaxRequestHeadLines;
    const auto headOf = [](std::size_t lines, std::size_t lineBytes) {
        std::string head = "GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\nConnection: close\r\n";
        for (std::size_t i = 0; i < lines; ++i) head += "X-" + std::to_string(i) + ": " + std::string(lineBytes, 'v') + "\r\n";
        return head + "\r\n";
    };
    const struct {
        const char* name;
        std::string head;
        int status;
    } cases[] = {
        {"within both bounds", headOf(kMaxRequestHeadLines - 4, 600), 204},
        {"too many short lines", headOf(kMaxRequestHeadLines, 1), 431},
        {"too many bytes in long lines", headOf(kMaxRequestHeadBytes / 8000 + 1, 8000), 431},
        {"too long a request line",
         "GET /test/status?x=" + std::string(kMaxRequestHeadBytes, 'x') + " HTTP/1.1\r\nHost: loopback\r\n\r\n", 431},
    };
    for (const auto& c : cases) {
        Connection connection(Port());
        ASSERT_TRUE(connection.Send(c.head)) << c.name;
        const std::string answer = connection.ReadToEnd();
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.name;
    }
}

// 64 MB of header lines before the blank line: the server reads no more than the head's bound,
// refuses the head with 431 and closes the connection.
TEST(StandinHeads, AFloodOfHeaderLinesIsCutOffAtTheBound)
{
    ExpectFloodRefused("GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\n",
                       "X-Flood: " + std::string(8000, 'x') + "\r\n", 8000, "\r\n", 431);
}

// The update host sends a file from the disk a piece at a time as its client takes it: twenty
// clients that asked for a file of 20 MiB and read only the answer's head hold no copy of it in
// the server, and a client that reads gets the whole file, announced by its length.
TEST(StandinUpdateHost, ClientsThatDoNotReadHoldNoCopyOfTheFile)
{
    constexpr std::size_t kFileBytes = std::size_t{20} << 20;
    constexpr int kIdleClients = 20;
    const Tavrik::test::TempFolder data;
    std::string file(kFileBytes, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 2654435761u) >> 13);
    data.Write("download/Vostrafel-2", file);
    Tavrik::Testing::StandinProcess standin({"--data", data.Path().string()});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const std::uint64_t before = standin.PeakResidentKib();
    ASSERT_GT(before, 0u) << "the system does not say what the server holds";
    const std::string request = "GET /download/Vostrafel-2 HTTP/1.1\r\nHost: loopback\r\n\r\n";
    const std::string announced = "Content-Length: " + std::to_string(kFileBytes) + "\r\n";

    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < kIdleClients; ++i) {
        idle.push_back(std::make_unique<Connection>(standin.Port()));
        ASSERT_TRUE(idle.back()->Send(request));
        const std::string head = idle.back()->ReadHead();
        ASSERT_EQ(head.substr(0, 12), "HTTP/1.1 200") << head;
        EXPECT_NE(head.find(announced), std::string::npos) << head;
    }
    EXPECT_LT(standin.PeakResidentKib() - before, 64u * 1024) << "KiB more at the server's peak";

    Connection reader(standin.Port());
    ASSERT_TRUE(reader.Send(request));
    ASSERT_NE(reader.ReadHead().find(announced), std::string::npos);
    EXPECT_TRUE(reader.ReadBytes(kFileBytes) == file) << "the file came down otherwise than it is";
}

// Keep-alive clients that hold every thread of the server, each idle after a request of its own.
class KeepAliveClients {
public:
    KeepAliveClients(int port, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            clients_.push_back(std::make_unique<Connection>(port));
            if (!Ask(*clients_.back())) ++refused_;
        }
        // Once more, oldest first, so that every client has just been served: idle connections
        // are kept for seconds, and none may have run out while the later ones connected.
        for (auto& client : clients_)
            if (!Ask(*client)) ++refused_;
    }

    static bool Ask(Connection& client) { return client.Send(kNormalRequest) && client.ReadBodilessAnswer() == 204; }

    std::size_t Refused() const { return refused_; }
    Connection& Newest() { return *clients_.back(); }
    // The indexes, in connection order, of the clients whose connection the server has closed.
    std::vector<std::size_t> Closed()
    {
        std::vector<std::size_t> closed;
        for (std::size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i]->ClosedWithin(std::chrono::milliseconds(0))) closed.push_back(i);
        return closed;
    }

private:
    std::vector<std::unique_ptr<Connection>> clients_;
    std::size_t refused_ = 0;
};

// Every thread is held by a keep-alive client; a new connection is served at once, on the thread
// of the client idle longest, whose connection the server closes. The others keep theirs. A
// server of its own with fewer threads than its 2048, which take some 17 s to fill in this build.
TEST(StandinKeepAlive, ClientsHoldingEveryThreadGiveWayToANewConnection)
{
    constexpr std::size_t kThreads = 64;
    Tavrik::Testing::StandinProcess standin({"--connection-threads", std::to_string(kThreads)});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    KeepAliveClients clients(standin.Port(), kThreads);
    ASSERT_EQ(clients.Refused(), 0u);
    const auto start = Clock::now();
    Connection normal(standin.Port());
    ASSERT_TRUE(normal.Send(kNormalRequest));
    EXPECT_EQ(normal.ReadBodilessAnswer(), 204);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // A serving thread waits again only after its answer has gone, so on a busy machine two
    // clients answered one after the other may start to wait in the other order: the one that
    // gives way is among the first few, and it alone.
    std::vector<std::size_t> closed;
    for (const auto deadline = Clock::now() + std::chrono::seconds(2); closed.empty() && Clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        closed = clients.Closed();
    }
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_LT(closed.front(), 4u);
    EXPECT_TRUE(KeepAliveClients::Ask(clients.Newest()));
}

TEST_F(StandinConnections, MalformedOrAmbiguousContentLengthsAreRefused)
{
    for (const char* length : {"abc", "1e9", "0x10", "5, 5", "-1"}) {
        const std::string request = std::string("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: ") + length +
                                    "\r\n\r\n12345";
        EXPECT_EQ(StatusOf(request), 400) << length;
    }
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n12345"),
              400);
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 5\r\n\r\n12345"), 200);

    // A body framed both by a length and by chunks, or by a coding the server does not read,
    // could be read in two ways.
    const std::string chunks = "\r\n\r\n5\r\n12345\r\n0\r\n\r\n";
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 15\r\nTransfer-Encoding: chunked" +
                       chunks),
              400);
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nTransfer-Encoding: chunked\r\nContent-Length: 15" +
                       chunks),
              400);
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nTransfer-Encoding: gzip, chunked" + chunks), 400);
}

// What follows the head of a request without a length is the next request, not a body read until
// the client stops sending.
TEST_F(StandinConnections, ARequestWithoutALengthHasNoBody)
{
    Connection connection(Port());
    ASSERT_TRUE(connection.Send("POST /test/echo HTTP/1.1\r\nHost: loopback\r\n\r\n"
                                "GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\nConnection: close\r\n\r\n"));
    const std::string answers = connection.ReadToEnd();
    EXPECT_NE(answers.find("\"bodySize\":0"), std::string::npos) << answers;
    EXPECT_NE(answers.find("HTTP/1.1 204"), std::string::npos) << answers;
}

TEST_F(StandinConnections, OnlyStatusCodesFrom100To599GoOnTheWire)
{
    const struct {
        const char* code;
        int status;
    } cases[] = {{"-7", 400}, {"99", 400}, {"600", 400}, {"abc", 400}, {"99999999999", 400}, {"100", 100},
                 {"204", 204}, {"599", 599}};
    for (const auto& c : cases) {
        EXPECT_EQ(StatusOf(std::string("GET /test/status?code=") + c.code + " HTTP/1.1\r\nHost: loopback\r\n\r\n"),
                  c.status)
            << c.code;
    }
}

TEST_F(StandinConnections, ABurstOfConnectionsIsTakenInFull)
{
    constexpr int kBurst = 200;
    std::vector<std::unique_ptr<Connection>> burst;
    for (int i = 0; i < kBurst; ++i) burst.push_back(std::make_unique<Connection>(Port()));
    int answered = 0;
    for (auto& connection : burst) {
        const bool sent = connection->Send("GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\nConnection: close\r\n\r\n");
        if (sent && connection->ReadStatus() == 204) ++answered;
    }
    EXPECT_EQ(answered, kBurst);
}

TEST_F(StandinConnections, ABodyOverTheLimitIsRefused)
{
    Connection connection(Port());
    ASSERT_TRUE(connection.Send("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 268435456\r\n\r\n"));
    // The server refuses it from the header, without waiting for the body.
    EXPECT_EQ(connection.ReadStatus(), 413);
}

// A second server asked for the port another one listens on does not start: sharing the port,
// the two would split the clients' connections between them.
TEST(StandinPort, ASecondServerDoesNotTakeAPortInUse)
{
    Tavrik::Testing::StandinProcess first;
    ASSERT_GT(first.Port(), 0) << "the stand-in did not start";
    const Tavrik::Testing::StandinProcess second({"--port", std::to_string(first.Port())});
    EXPECT_FALSE(second.Started());
    EXPECT_EQ(StatusOf(first.Port(), kNormalRequest), 204);
}

// Started as the run command starts it, the server has no test routes, and a request asking for
// a fault is refused; the services themselves answer as ever.
TEST(StandinTestControls, AreThereOnlyWhenTheTestsStartTheServerSo)
{
    using Tavrik::Testing::StandinProcess;
    StandinProcess standin({}, StandinProcess::Controls::kNone);
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const auto status = [&standin](const std::string& request) {
        Connection connection(standin.Port());
        return connection.Send(request) ? connection.ReadStatus() : 0;
    };
    for (const char* request :
         {"GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\n\r\n",
          "POST /test/arm-fault?path=/proj4/proj4.json&fault=drop HTTP/1.1\r\nHost: loopback\r\nContent-Length: 1\r\n\r\n!",
          "GET /test/arm-fault?path=/proj4/proj4.json HTTP/1.1\r\nHost: loopback\r\n\r\n",
          "POST /standin/storage/faults HTTP/1.1\r\nHost: loopback\r\nContent-Length: 2\r\n\r\n[]",
          "GET /standin/storage/log HTTP/1.1\r\nHost: loopback\r\n\r\n",
          "GET /standin/tiles/log HTTP/1.1\r\nHost: loopback\r\n\r\n",
          "GET /test/in-flight HTTP/1.1\r\nHost: loopback\r\n\r\n"})
        EXPECT_EQ(status(request), 404) << request;
    for (const char* header : {"X-Standin-Fault: delay:5", "X-Standin-Result: 0"})
        EXPECT_EQ(status(std::string("GET /proj4/proj4.json HTTP/1.1\r\nHost: loopback\r\n") + header + "\r\n\r\n"), 403)
            << header;
    EXPECT_EQ(status("GET /proj4/proj4.json HTTP/1.1\r\nHost: loopback\r\n\r\n"), 200);
}

}  // namespace
