// The stand-in server under misbehaving clients, on loopback: slow clients do not hold up a
// normal request, not even six hundred of them, nor do keep-alive clients that hold every
// thread, a request that waits on its client ends at its budget, bodies in flight are
// bounded in total, malformed or ambiguous Content-Length headers and status codes that could not go
// on the wire are answered with 400, a burst of connections is taken in full, a body over
// the stated limit is refused with 413, and the routes and headers with which tests make the
// server misbehave are there only when the tests start it so.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/net/standin_process.h"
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
    // True when the server closes the connection within the time.
    bool ClosedWithin(std::chrono::milliseconds time)
    {
        pollfd waiting{fd_, POLLIN, 0};
        char c = 0;
        return Open() && ::poll(&waiting, 1, static_cast<int>(time.count())) == 1 && ::recv(fd_, &c, 1, 0) == 0;
    }

private:
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

class StandinConnections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { standin_ = std::make_unique<Tavrik::Testing::StandinProcess>(); }
    static void TearDownTestSuite() { standin_.reset(); }
    void SetUp() override { ASSERT_GT(standin_->Port(), 0) << "the stand-in did not start"; }

    static int Port() { return standin_->Port(); }
    static int StatusOf(const std::string& request)
    {
        Connection connection(Port());
        return connection.Send(request) ? connection.ReadStatus() : 0;
    }

    // Sends the request every tenth of a second until it is answered with the wanted status,
    // for five seconds at most; returns the last status.
    static int StatusOnceItIs(const std::string& request, int wanted)
    {
        int status = 0;
        // Up to 20 s: on a loaded machine the server may take seconds to begin the bodies
        // that change the answer.
        for (int attempt = 0; attempt < 200 && status != wanted; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            status = StatusOf(request);
        }
        return status;
    }

    static inline std::unique_ptr<Tavrik::Testing::StandinProcess> standin_;
};

constexpr char kNormalRequest[] = "GET /test/status?code=204 HTTP/1.1\r\nHost: loopback\r\n\r\n";

// Slow clients, each sending one byte of a request head every 200 ms from the start until the
// end: the per-read time-out never passes, only the budget of the whole request can end them.
class Tricklers {
public:
    Tricklers(int port, int count)
    {
        for (int i = 0; i < count; ++i) {
            slow_.push_back(std::make_unique<Connection>(port));
            if (!slow_.back()->Send("G")) ++failedToStart_;
        }
        thread_ = std::thread([this] {
            const std::string head = "ET /test/status HTTP/1.1\r\nX-Slow: ";
            for (std::size_t at = 0; !stop_; ++at) {
                for (auto& connection : slow_) connection->Send(std::string(1, at < head.size() ? head[at] : 'x'));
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

private:
    std::vector<std::unique_ptr<Connection>> slow_;
    int failedToStart_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The status of a normal request made while the tricklers trickle, and how long it took.
std::pair<int, Clock::duration> NormalRequestBeside(int port, const Tricklers& tricklers, std::chrono::milliseconds after)
{
    EXPECT_EQ(tricklers.FailedToStart(), 0);
    std::this_thread::sleep_for(after);
    const auto start = Clock::now();
    Connection normal(port);
    const int status = normal.Send(kNormalRequest) ? normal.ReadStatus() : 0;
    return {status, Clock::now() - start};
}

TEST_F(StandinConnections, TricklingClientsDoNotHoldUpANormalRequest)
{
    const Tricklers tricklers(Port(), 50);
    const auto [status, waited] = NormalRequestBeside(Port(), tricklers, std::chrono::milliseconds(500));
    EXPECT_EQ(status, 204);
    EXPECT_LT(waited, std::chrono::seconds(1));
}

// Six hundred tricklers at the default budget, which the run command's stand-in meets: each
// has a connection of its own, so a normal request is answered at once beside them.
TEST_F(StandinConnections, SixHundredTricklersDoNotHoldUpANormalRequest)
{
    const Tricklers tricklers(Port(), 600);
    const auto [status, waited] = NormalRequestBeside(Port(), tricklers, std::chrono::milliseconds(1000));
    EXPECT_EQ(status, 204);
    EXPECT_LT(waited, std::chrono::seconds(1));
}

// A request that waits on its client loses its connection at the budget, a second here, well
// before the read time-out would end it; tricklers beside it do not hold up a normal request.
TEST(StandinRequestBudget, ARequestWaitingOnItsClientLosesItsConnectionAtTheBudget)
{
    Tavrik::Testing::StandinProcess standin({"--request-wait-ms", "1000"});
    ASSERT_GT(standin.Port(), 0) << "the stand-in did not start";
    const Tricklers tricklers(standin.Port(), 140);
    const auto [status, waited] = NormalRequestBeside(standin.Port(), tricklers, std::chrono::milliseconds(300));
    EXPECT_EQ(status, 204);
    EXPECT_LT(waited, std::chrono::seconds(5));

    Connection stalled(standin.Port());
    ASSERT_TRUE(stalled.Send("GET /test/status HTTP/1.1\r\n"));
    const auto start = Clock::now();
    // The server gives up on the head: it closes, or answers 400 first.
    const int answer = stalled.ReadStatus();
    EXPECT_TRUE(answer == 0 || answer == 400) << answer;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(Tavrik::Standin::kReadTimeoutSeconds));
}

TEST_F(StandinConnections, BodiesInFlightAreBoundedInTotal)
{
    // Four bodies of the largest size, each begun and then left waiting, fill the room for bodies.
    const std::string largest = "POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 67108864\r\n\r\nx";
    std::vector<std::unique_ptr<Connection>> holders;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(std::make_unique<Connection>(Port()));
        ASSERT_TRUE(holders.back()->Send(largest));
    }
    // The room is full once the server has begun all four bodies, which takes longer on a loaded
    // machine: a small body is refused from then on.
    const std::string small = "POST /test/echo HTTP/1.1\r\nHost: loopback\r\nContent-Length: 5\r\n\r\n12345";
    EXPECT_EQ(StatusOnceItIs(small, 503), 503);
    // A body given up frees its room.
    holders.pop_back();
    EXPECT_EQ(StatusOnceItIs(small, 200), 200);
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
    EXPECT_EQ(StatusOf("POST /test/echo HTTP/1.1\r\nHost: loopback\r\nTransfer-Encoding: chunked" + chunks), 200);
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
          "GET /standin/tiles/log HTTP/1.1\r\nHost: loopback\r\n\r\n"})
        EXPECT_EQ(status(request), 404) << request;
    for (const char* header : {"X-Standin-Fault: delay:5", "X-Standin-Result: 0"})
        EXPECT_EQ(status(std::string("GET /proj4/proj4.json HTTP/1.1\r\nHost: loopback\r\n") + header + "\r\n\r\n"), 403)
            << header;
    EXPECT_EQ(status("GET /proj4/proj4.json HTTP/1.1\r\nHost: loopback\r\n\r\n"), 200);
}

}  // namespace
