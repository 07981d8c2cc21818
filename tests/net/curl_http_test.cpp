#include "net/curl_http.h"

#include "tests/net/loopback_listener.h"
#include "tests/net/recording_client.h"
#include "tests/net/standin_process.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace Tavrik;

// A recording client with the connect time-out the tile task sets.
struct RecordingCurl : Testing::RecordingClient<CurlHttp> {
    explicit RecordingCurl(std::uint16_t serverPort, const std::string& target = "/")
        : Testing::RecordingClient<CurlHttp>(serverPort, target) {
        connectTimeoutMs = 5000;
    }
};

// The port is left out only when it is the default of the scheme in use: 443 disappears under
// https and 80 under http, but 80 under https stays in the URL.
TEST(CurlHttp, UrlLeavesOutTheSchemesDefaultPort) {
    CurlHttp client;
    client.host = "tiles.example.org";
    client.path = "/a/1/2/3.png";
    client.secure = true;
    client.port = 443;
    EXPECT_EQ(client.ComposeUrl(), "https://tiles.example.org/a/1/2/3.png");
    client.port = 80;
    EXPECT_EQ(client.ComposeUrl(), "https://tiles.example.org:80/a/1/2/3.png");
    client.secure = false;
    EXPECT_EQ(client.ComposeUrl(), "http://tiles.example.org/a/1/2/3.png");
    client.port = 8080;
    EXPECT_EQ(client.ComposeUrl(), "http://tiles.example.org:8080/a/1/2/3.png");
    // An IPv6 literal needs brackets, since its own colons could not be told from the one before
    // the port.
    client.host = "::1";
    EXPECT_EQ(client.ComposeUrl(), "http://[::1]:8080/a/1/2/3.png");
}

TEST(CurlHttp, LockTableIgnoresNumbersOutsideIt) {
    EXPECT_EQ(TlsLockCount(), CRYPTO_num_locks());
    EXPECT_NE(TlsThreadId(), 0ul);
    // Valid numbers run from 0 to TlsLockCount() - 1, so these are one below the table, one past
    // its end and further out. Each is tried with the locking and the unlocking mode.
    for (const int number : {-1, TlsLockCount(), TlsLockCount() + 5}) {
        TlsLock(CRYPTO_LOCK, number, __FILE__, __LINE__);
        TlsLock(0, number, __FILE__, __LINE__);
    }
    TlsLock(CRYPTO_LOCK, 0, __FILE__, __LINE__);
    // A mode without the CRYPTO_LOCK bit unlocks, so lock 0 is not left held for TLS work later in
    // the process.
    TlsLock(0, 0, __FILE__, __LINE__);
}

class CurlHttpStandin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standin_.Started()) GTEST_SKIP() << "the stand-in server did not start: " << Testing::StandinProcess::Executable();
    }
    Testing::StandinProcess standin_;
};

TEST_F(CurlHttpStandin, BodiesHeadAndHeaders) {
    RecordingCurl plain(standin_.Port(), "/test/bytes?size=70000");
    HttpHeaders sink;
    // The client fills a map that the caller owns, so the map must outlive Perform.
    plain.responseHeaders = &sink;
    plain.Perform();
    EXPECT_EQ(plain.events, "H200D");
    EXPECT_EQ(plain.received.size(), 70000u);
    EXPECT_EQ(plain.contentLength, 70000);
    EXPECT_EQ(sink.count("Content-Length"), 1u);

    RecordingCurl chunked(standin_.Port(), "/test/bytes?size=9000&chunked=1");
    chunked.Perform();
    EXPECT_EQ(chunked.events, "H200D");
    EXPECT_EQ(chunked.received.size(), 9000u);
    // A chunked reply announces no total length, which is reported as -1 although all 9000 bytes
    // arrive.
    EXPECT_EQ(chunked.contentLength, -1);

    RecordingCurl head(standin_.Port(), "/test/bytes?size=5000");
    head.method = HttpMethod::Head;
    head.Perform();
    EXPECT_EQ(head.events, "H200D");
    EXPECT_TRUE(head.received.empty());
    // A reply to HEAD gives the length the body would have but sends none, so the client must
    // finish without waiting for 5000 bytes.
    EXPECT_EQ(head.contentLength, 5000);
}

TEST_F(CurlHttpStandin, MethodsBodiesAndUserAgent) {
    const std::pair<HttpMethod, const char*> methods[] = {
        {HttpMethod::Get, "GET"},       {HttpMethod::Post, "POST"},       {HttpMethod::Put, "PUT"},
        {HttpMethod::Delete, "DELETE"}, {HttpMethod::Options, "OPTIONS"}, {HttpMethod::Patch, "PATCH"},
    };
    for (const auto& [method, word] : methods) {
        RecordingCurl client(standin_.Port(), "/test/echo");
        client.method = method;
        client.body.assign(100, 'b');
        // An empty value suppresses the header altogether: the echo below must not contain
        // User-Agent, not even with an empty value.
        client.requestHeaders.emplace("User-Agent", "");
        client.requestHeaders.emplace("X-Custom", "value");
        client.Perform();
        // An assertion, because the checks after it search the echoed request, which is there only
        // when the exchange completed.
        ASSERT_EQ(client.events, "H200D") << word;
        EXPECT_NE(client.received.find(std::string("\"method\":\"") + word + "\""), std::string::npos) << client.received;
        EXPECT_NE(client.received.find(R"(["X-Custom","value"])"), std::string::npos) << client.received;
        EXPECT_EQ(client.received.find("User-Agent"), std::string::npos) << client.received;
    }
    RecordingCurl named(standin_.Port(), "/test/echo");
    named.requestHeaders.emplace("User-Agent", "Vostrafel");
    named.Perform();
    EXPECT_NE(named.received.find(R"(["User-Agent","Vostrafel"])"), std::string::npos) << named.received;
}

TEST_F(CurlHttpStandin, AbortDuringATransferFails) {
    // Large enough to arrive in many pieces, so that the transfer is still running when the first
    // piece sets the flag.
    RecordingCurl client(standin_.Port(), "/test/bytes?size=4000000&chunked=1");
    client.onData = [&client](HttpCli&, const std::uint8_t*, int size) {
        client.received.append(static_cast<std::size_t>(size), 'x');
        client.abort.store(true);  // as another thread would, between two pieces
    };
    client.Perform();
    // There is no H before the F although body bytes had arrived: this client reports just the
    // failure for an exchange that breaks off.
    EXPECT_EQ(client.events, "F");
    EXPECT_LT(client.received.size(), 4000000u);
}

TEST_F(CurlHttpStandin, BrokenRepliesFail) {
    for (const char* fault : {"truncate", "drop"}) {
        RecordingCurl client(standin_.Port(), "/test/bytes?size=3000");
        client.requestHeaders.emplace("X-Standin-Fault", fault);
        client.Perform();
        EXPECT_EQ(client.events, "F") << fault;
    }
}

TEST_F(CurlHttpStandin, TlsToAPlainServerFails) {
    RecordingCurl client(standin_.Port(), "/test/bytes?size=10");
    client.secure = true;
    client.Perform();
    EXPECT_EQ(client.events, "F");
    // No HTTP status was ever received, so the field reads -1.
    EXPECT_EQ(client.status, -1);
}

// A TLS server whose certificate no authority in the system store signed must be refused.
TEST(CurlHttpTls, SelfSignedPeerIsRefused) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tavrik_tls_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string key = (folder / "key.pem").string();
    const std::string cert = (folder / "cert.pem").string();
    // With -x509 the certificate is signed by its own key, so no authority vouches for it; -nodes
    // leaves the key unencrypted, so the server starts without asking for a passphrase.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                             " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);

    std::uint16_t port = 0;
    {
        // Used only to learn a free port; it must be destroyed before the openssl server can bind
        // the same one.
        Testing::LoopbackListener probe;
        port = probe.Port();
    }
    const std::string pidFile = (folder / "server.pid").string();
    // The shell puts the server in the background and writes its process id to a file, because the
    // kill further down runs in another shell that knows nothing of this one's jobs.
    const std::string serve = "openssl s_server -quiet -www -accept 127.0.0.1:" + std::to_string(port) + " -cert " + cert +
                              " -key " + key + " >/dev/null 2>&1 & echo $! > " + pidFile;
    ASSERT_EQ(std::system(serve.c_str()), 0);
    // The server is up and speaks TLS when curl without verification gets an answer.
    const std::string insecure = "curl -sk -o /dev/null https://127.0.0.1:" + std::to_string(port) + "/";
    bool up = false;
    // Up to 50 tries with 100 ms between them, about 5 s plus the time the curl calls take.
    for (int attempt = 0; attempt < 50 && !up; ++attempt) {
        up = std::system(insecure.c_str()) == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    RecordingCurl client(port, "/");
    client.secure = true;
    // A server that never came up is only noted here and asserted after the clean-up; an assertion
    // at this point would return with the process still running and the folder left behind.
    if (up) client.Perform();

    std::system(("kill $(cat " + pidFile + ") 2>/dev/null").c_str());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(up) << "the openssl test server did not answer";
    EXPECT_EQ(client.events, "F");
    EXPECT_EQ(client.status, -1);
}

}  // namespace
