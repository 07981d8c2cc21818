#include "net/raw_http.h"

#include "net/connection_pool.h"
#include "tests/net/loopback_listener.h"
#include "tests/net/pooled_connection.h"
#include "tests/net/recording_client.h"
#include "tests/net/standin_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace Tavrik;
using Clock = std::chrono::steady_clock;

// Byte i is i % 251, the sequence the server's /test/bytes must send too. As 251 does not divide
// 1024, a block lost or repeated at a buffer boundary shows up: byte 1024 is 20, not 0 again.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A recording client with the time-outs every creator in the program sets.
struct RecordingClient : Testing::RecordingClient<RawHttp> {
    // The limits are in seconds and generous; tests of a single time-out lower just that one after
    // construction, so the others cannot be what ended the exchange.
    explicit RecordingClient(std::uint16_t serverPort, const std::string& target = "/")
        : Testing::RecordingClient<RawHttp>(serverPort, target) {
        sendTimeout = 30;
        receiveTimeout = 30;
        firstAnswerTimeout = 60;
    }
};

class RawHttpStandin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standin_.Started()) GTEST_SKIP() << "the stand-in server did not start: " << Testing::StandinProcess::Executable();
    }
    // GoogleTest builds a new fixture for each test, so each has its own server process.
    Testing::StandinProcess standin_;
};

TEST_F(RawHttpStandin, LengthDelimitedAndChunkedBodies) {
    // Zero checks that an empty body still completes, 1023 to 1025 straddle a power of two, and
    // 100000 needs many reads.
    for (const std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 100000u}) {
        for (const bool chunked : {false, true}) {
            RecordingClient client(standin_.Port(), "/test/bytes?size=" + std::to_string(size) + (chunked ? "&chunked=1" : ""));
            client.Perform();
            EXPECT_EQ(client.events, "H200D") << size << (chunked ? " chunked" : "");
            EXPECT_EQ(client.received, Pattern(size)) << size;
            EXPECT_EQ(client.contentLength, chunked ? -1 : static_cast<std::int32_t>(size));
        }
    }
}

TEST_F(RawHttpStandin, HeadEndsAfterTheHead) {
    RecordingClient client(standin_.Port(), "/test/bytes?size=5000");
    client.method = HttpMethod::Head;
    client.Perform();
    EXPECT_EQ(client.events, "H200D");
    EXPECT_EQ(client.contentLength, 5000);
    EXPECT_TRUE(client.received.empty());
    // The kept connection serves the next request cleanly.
    client.method = HttpMethod::Get;
    // The client appends to the same string in each exchange, so without this the second one would
    // read as H200DH200D. The received bytes need no clearing, since HEAD left none.
    client.events.clear();
    client.Perform();
    EXPECT_EQ(client.events, "H200D");
    EXPECT_EQ(client.received.size(), 5000u);
}

TEST_F(RawHttpStandin, KeepAliveReusesOneConnection) {
    RecordingClient first(standin_.Port(), "/test/peer");
    first.Perform();
    ASSERT_EQ(first.events, "H200D");
    // Perform has returned its socket to the pool by now; the count is still 1 after the second
    // request, so that one took the idle socket and put it back.
    EXPECT_EQ(ConnectionPool::Instance().IdleCount("127.0.0.1", standin_.Port()), 1u);
    RecordingClient second(standin_.Port(), "/test/peer");
    second.Perform();
    ASSERT_EQ(second.events, "H200D");
    EXPECT_EQ(second.received, first.received);  // the same client port: the same connection
    EXPECT_EQ(ConnectionPool::Instance().IdleCount("127.0.0.1", standin_.Port()), 1u);
}

TEST_F(RawHttpStandin, PooledConnectionClosedByTheServerIsReplaced) {
    RecordingClient closing(standin_.Port(), "/test/close");
    closing.Perform();
    ASSERT_EQ(closing.events, "H200D");
    EXPECT_EQ(closing.received, "closing");
    // The closed socket went back to the pool; once the server's close has arrived, the probe
    // finds it dead and connects anew.
    ASSERT_EQ(ConnectionPool::Instance().IdleCount("127.0.0.1", standin_.Port()), 1u);
    // Polls the pooled socket until the server's close arrives and puts it back. Without the wait
    // the next request might go out on a connection that still looks alive.
    ASSERT_TRUE(Testing::PooledConnectionClosedByServer("127.0.0.1", standin_.Port()));
    RecordingClient next(standin_.Port(), "/test/bytes?size=10");
    next.Perform();
    EXPECT_EQ(next.events, "H200D");
    EXPECT_EQ(next.received, Pattern(10));
    // The dead socket was discarded, not pooled again beside its replacement, otherwise this would
    // be 2.
    EXPECT_EQ(ConnectionPool::Instance().IdleCount("127.0.0.1", standin_.Port()), 1u);
}

TEST_F(RawHttpStandin, StatusWithoutBodyAndRepeatedHeaders) {
    RecordingClient notModified(standin_.Port(), "/test/status?code=304");
    // A 304 never has a body, so the exchange must complete right after the head.
    notModified.Perform();
    EXPECT_EQ(notModified.events, "H304D");

    RecordingClient repeated(standin_.Port(), "/test/repeated");
    HttpHeaders sink;
    // An entry from before the exchange, to show that the client empties the map before filling
    // it.
    sink.emplace("stale", "entry");
    repeated.responseHeaders = &sink;
    repeated.Perform();
    ASSERT_EQ(repeated.events, "H200D");
    EXPECT_EQ(sink.count("stale"), 0u);
    const auto range = sink.equal_range("X-Repeated");
    // Compared without regard to order, so the test does not depend on how the map arranges equal
    // names.
    std::multiset<std::string> values;
    for (auto it = range.first; it != range.second; ++it) values.insert(it->second);
    EXPECT_EQ(values, (std::multiset<std::string>{"first", "second"}));
    EXPECT_EQ(sink.count("Content-Length"), 1u);
}

TEST_F(RawHttpStandin, AbortFromAnotherThread) {
    RecordingClient client(standin_.Port(), "/test/bytes?size=10");
    client.requestHeaders.emplace("X-Standin-Fault", "delay:10");
    // The 5 s limit checked below is far under the 30 s and 60 s time-outs of the client, so a
    // failure within it comes from the abort flag.
    const auto start = Clock::now();
    std::thread aborter([&client] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.abort.store(true);
    });
    client.Perform();
    // Joined before the client can go out of scope, as the thread holds a reference to it.
    aborter.join();
    EXPECT_EQ(client.events, "F");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // A flag set before the exchange has no effect: Perform clears it.
    RecordingClient again(standin_.Port(), "/test/bytes?size=10");
    again.abort.store(true);
    again.Perform();
    EXPECT_EQ(again.events, "H200D");
}

TEST_F(RawHttpStandin, FirstAnswerAndReceiveTimeOuts) {
    RecordingClient waiting(standin_.Port(), "/test/bytes?size=10");
    // The receive time-out stays at 30 s, so failing within 4 s shows that the separate limit on
    // the first answer applied.
    waiting.firstAnswerTimeout = 1;
    waiting.requestHeaders.emplace("X-Standin-Fault", "delay:5");
    const auto start = Clock::now();
    waiting.Perform();
    EXPECT_EQ(waiting.events, "F");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(waiting.status, -1);
}

TEST(RawHttpLoopback, ReceiveTimeOutEndsAStalledBody) {
    Testing::LoopbackListener listener;
    listener.ServeOnce([](int connection) {
        Testing::LoopbackListener::ReadHead(connection);
        // Announces 10 bytes but sends the 5 of "half.", so the head is reported and the client
        // then waits for the rest.
        const std::string part = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf.";
        send(connection, part.data(), part.size(), MSG_NOSIGNAL);
        // Stall until the client gives up and closes (or a safety limit passes).
        timeval limit{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        char rest[64];
        // Returns 0 when the client closes and -1 after the 5 s limit. Closing earlier would end
        // the body by a close, which is a different failure from a stall.
        while (recv(connection, rest, sizeof(rest), 0) > 0) {
        }
        close(connection);
    });
    RecordingClient client(listener.Port());
    // Only the receive limit is lowered. The bound of 3.5 s below lies under the server's 5 s, so
    // the client must have given up first.
    client.receiveTimeout = 1;
    const auto start = Clock::now();
    client.Perform();
    EXPECT_EQ(client.events, "H200F");
    EXPECT_EQ(client.received, "half.");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500));
}

TEST_F(RawHttpStandin, BrokenRepliesFail) {
    for (const char* fault : {"truncate", "drop"}) {
        RecordingClient client(standin_.Port(), "/test/bytes?size=3000");
        client.requestHeaders.emplace("X-Standin-Fault", fault);
        client.Perform();
        // Only the last event is fixed, because a fault may strike before or after the head was
        // reported; what must not appear is a D.
        EXPECT_EQ(client.events.back(), 'F') << fault;
        EXPECT_EQ(client.events.find('D'), std::string::npos) << fault;
    }
}

TEST_F(RawHttpStandin, RequestHeadAsTheServerSeesIt) {
    RecordingClient client(standin_.Port(), "/test/echo");
    client.method = HttpMethod::Post;
    client.body.assign(3000, 'x');
    client.requestHeaders.emplace("connection", "keep-alive");
    client.Perform();
    ASSERT_EQ(client.events, "H200D");
    const std::string& echo = client.received;
    EXPECT_NE(echo.find(R"(["Content-Length","3000"])"), std::string::npos) << echo;
    // The Host value carries the port because it is not the default one.
    EXPECT_NE(echo.find(R"(["Host","127.0.0.1:)" + std::to_string(standin_.Port()) + "\"]"), std::string::npos) << echo;
    EXPECT_NE(echo.find(R"("bodySize":3000)"), std::string::npos) << echo;
}

TEST(RawHttpHead, ComposedHead) {
    RawHttp client;
    client.method = HttpMethod::Post;
    client.path = "/a?b=c";
    client.port = 8089;
    client.body.assign(3000, 'x');
    client.requestHeaders.emplace("connection", "close");
    // ComposeHead needs no connection, so the exact text can be checked without a server.
    const std::string head = client.ComposeHead();
    // With a start of 0, rfind looks at the first position alone, which makes this a prefix test.
    EXPECT_EQ(head.rfind("POST /a?b=c HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(head.find("\r\nconnection: close\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nConnection: keep-alive\r\n"), std::string::npos);  // the name check is exact
    EXPECT_NE(head.find("\r\nContent-Length: 3000\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:8089\r\n"), std::string::npos);
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");

    RawHttp plain;
    plain.host = "::1";
    // The lower-case name is enough to stop the generated Host line, whereas the lower-case
    // connection above did not stop the generated Connection line. There is no body, so no
    // Content-Length appears either.
    plain.requestHeaders.emplace("host", "example.org");
    plain.requestHeaders.emplace("Connection", "close");
    const std::string plainHead = plain.ComposeHead();
    // Caller headers come in the map's order; nothing is added when all three are given.
    EXPECT_TRUE(plainHead == "GET / HTTP/1.1\r\nhost: example.org\r\nConnection: close\r\n\r\n" ||
                plainHead == "GET / HTTP/1.1\r\nConnection: close\r\nhost: example.org\r\n\r\n")
        << plainHead;
    plain.requestHeaders.clear();
    // With the caller's headers gone the Host line is generated again: the IPv6 address gets
    // brackets, and the default port is left out.
    EXPECT_NE(plain.ComposeHead().find("\r\nHost: [::1]\r\n"), std::string::npos);

    RawHttp unknown;
    // A value outside the enumeration yields an empty method word, so the head starts with the
    // space that follows it.
    unknown.method = static_cast<HttpMethod>(9);
    EXPECT_EQ(unknown.ComposeHead().rfind(" / HTTP/1.1\r\n", 0), 0u);
}

TEST(RawHttpLoopback, SecureRequestsAreRefusedWithoutSending) {
    Testing::LoopbackListener listener;
    RecordingClient client(listener.Port());
    client.secure = true;
    // Nothing accepts on this listener, so a client that sent its request anyway would wait for an
    // answer until a time-out.
    client.Perform();
    EXPECT_EQ(client.events, "F");
    EXPECT_EQ(ConnectionPool::Instance().IdleCount("127.0.0.1", listener.Port()), 0u);
}

// An answer that only the closing of the connection ends fails, with the flag that tells such an
// end from an answer cut short of its length or its chunks, or of its head.
TEST(RawHttpLoopback, BodyEndedByCloseFails) {
    // The body "no length" has 9 bytes. The first answer gives no framing, so only the close can
    // end it; the second promises 20 bytes; the third sends a whole 9-byte chunk but not the
    // closing chunk of size zero; the last stops inside a header name, so no head is reported at
    // all.
    const struct {
        const char* answer;
        const char* events;
        bool closeEnded;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nno length", "H200F", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nno length", "H200F", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nno length\r\n", "H200F", false},
        {"HTTP/1.1 200 OK\r\nContent-Le", "F", false},
    };
    for (const auto& c : cases) {
        // A new listener for each case serves one connection, and its destructor joins the thread
        // before the case it refers to goes away.
        Testing::LoopbackListener listener;
        listener.ServeOnce([&c](int connection) {
            // The request is read before closing, since closing a socket with unread input can
            // send a reset that destroys the answer on its way.
            Testing::LoopbackListener::ReadHead(connection);
            send(connection, c.answer, std::strlen(c.answer), MSG_NOSIGNAL);
            close(connection);
        });
        RecordingClient client(listener.Port());
        client.Perform();
        EXPECT_EQ(client.events, c.events) << c.answer;
        EXPECT_EQ(client.closeEndedBody, c.closeEnded) << c.answer;
        EXPECT_FALSE(client.messageComplete) << c.answer;
        if (c.closeEnded) {
            EXPECT_EQ(client.received, "no length");
        }
    }
}

TEST(RawHttpLoopback, ResetPeerGivesAFailureNotSigpipe) {
    Testing::LoopbackListener listener;
    listener.ServeOnce([](int connection) {
        char buffer[256];
        // Takes at most 256 bytes of the request and leaves the rest unread, so the reset comes
        // while the client still has most of its body to send.
        recv(connection, buffer, sizeof(buffer), 0);
        linger reset{1, 0};  // close with RST
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        close(connection);
    });
    RecordingClient client(listener.Port());
    client.method = HttpMethod::Post;
    // 8 << 20 is 8388608 bytes, more than socket buffers usually take in, so the client is still
    // writing when the connection goes.
    client.body.assign(8 << 20, 'x');
    client.Perform();
    EXPECT_EQ(client.events, "F");  // reaching this line means no SIGPIPE ended the process
}

TEST(RawHttpLoopback, UnreachableEndpointFails) {
    std::uint16_t port = 0;
    {
        // Lives just long enough to yield a port number; after its destructor nothing listens
        // there and the connect is refused.
        Testing::LoopbackListener listener;
        port = listener.Port();
    }
    RecordingClient client(port);
    client.Perform();
    EXPECT_EQ(client.events, "F");
    EXPECT_EQ(client.status, -1);
}

}  // namespace
