#include "net/service_call.h"

#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "tests/net/standin_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tavrik;

TEST(ServiceArguments, ItemNames) {
    // Each of these characters takes three bytes in UTF-8, so accepting 256 of them (768 bytes)
    // and refusing 257 shows that the limit counts characters, not bytes.
    std::string chinese256;
    for (int i = 0; i < 256; ++i) chinese256 += "海";
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {".hidden", false}, {"chart.oec", true}, {"a.", true}, {chinese256, true}, {chinese256 + "图", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidItemName(name), valid) << name;
}

TEST(ServiceArguments, Hex16) {
    const std::pair<std::string, bool> cases[] = {
        {"0123456789abcdef", true}, {"0123456789ABCDEF", true}, {"0123456789abcde", false},
        {"0123456789abcdef0", false}, {"0123456789abcdeg", false}, {"0123456789abcde ", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsHex16(text), valid) << text;
}

class ServiceCall : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so neither the settings below nor the test body run
        // without a server.
        if (!standin_.Started()) GTEST_SKIP() << "the stand-in server did not start: " << Testing::StandinProcess::Executable();
        InitRequestCipher();
        g_cloudServiceHost = "127.0.0.1";
        g_cloudServicePort = standin_.Port();
    }
    void TearDown() override { g_cloudServicePort = kDefaultCloudServicePort; }

    // Time-outs as every creator in the program sets them.
    struct Client : RawHttp {
        Client() {
            sendTimeout = 30;
            receiveTimeout = 30;
            firstAnswerTimeout = 60;
        }
    };

    // GoogleTest builds a new fixture for each test, so each gets its own server, started before
    // SetUp asks about it.
    Testing::StandinProcess standin_;
};

TEST_F(ServiceCall, ResultCodesOfReplies) {
    // The stand-in's /test/reply answers the text given as "reply".
    const std::pair<std::string, int> cases[] = {
        {R"({"result":0})", 0},  {R"({"result":7})", 7},   {R"({"result":-2})", -2}, {R"({"result":1.0})", 13},
        {R"({"result":"0"})", 13}, {R"({})", 13},          {R"([0])", 13},           {R"(not json)", 13},
        {R"({"result":0,"extra":[1,2]})", 0},
    };
    // A whole-number result passes through, negative ones too; 13 stands for a reply without one,
    // such as 1.0, the string "0", an array or text that is not JSON.
    for (const auto& [reply, expected] : cases) {
        Client client;
        EXPECT_EQ(CallService(client, {{"reply", reply}}, "/test/reply"), expected) << reply;
    }
}

TEST_F(ServiceCall, BrokenRepliesGiveTheNetworkError) {
    for (const char* fault : {"truncate", "bad-length", "drop"}) {
        Client client;
        client.requestHeaders.emplace("X-Standin-Fault", fault);
        EXPECT_EQ(CallService(client, {{"reply", R"({"result":0})"}}, "/test/reply"), kServiceNetworkError) << fault;
    }
    Client client;
    EXPECT_EQ(CallService(client, {{"reply", R"({"result":0})"}}, "/no/such/path"), kServiceNetworkError);
}

TEST_F(ServiceCall, ReplyTextAndRequestHead) {
    Client client;
    int failures = 0;
    client.onFailure = [&failures](HttpCli&) { ++failures; };
    std::string reply;
    ASSERT_TRUE(PostServiceRequest(client, {{"reply", "海图"}}, "/test/reply", reply));
    EXPECT_EQ(reply, "海图");
    EXPECT_EQ(failures, 0);
    // The caller set neither method nor port; the call filled in both.
    EXPECT_EQ(client.method, HttpMethod::Post);
    EXPECT_EQ(client.port, standin_.Port());

    // The service sees a Host header and the body length although the caller set neither.
    ASSERT_TRUE(PostServiceRequest(client, {{"any", 1}}, "/test/echo", reply));
    const auto echo = nlohmann::json::parse(reply);
    bool sawHost = false;
    for (const auto& header : echo["headers"])
        if (header[0] == "Host") sawHost = header[1] == "127.0.0.1:" + std::to_string(standin_.Port());
    EXPECT_TRUE(sawHost) << reply;
    EXPECT_EQ(echo["bodySize"], client.body.size());
}

TEST_F(ServiceCall, NothingIsSentForJsonThatCannotBeSerialised) {
    Client client;
    // The old text shows that a failed call empties the reply.
    std::string reply = "old";
    // The bytes FF and FE never occur in UTF-8, so the JSON library cannot write this string out.
    EXPECT_FALSE(PostServiceRequest(client, {{"bad", std::string("\xFF\xFE")}}, "/test/reply", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(client.status, -1);
}

TEST(ServiceCallOffline, NoServerGivesTheNetworkError) {
    g_cloudServiceHost = "127.0.0.1";
    g_cloudServicePort = 1;  // privileged and unused in the test environment
    RawHttp client;
    client.firstAnswerTimeout = 5;
    EXPECT_EQ(CallService(client, {{"a", 1}}, "/x"), kServiceNetworkError);
    // This test has no fixture to restore the port for the tests that follow.
    g_cloudServicePort = kDefaultCloudServicePort;
}

}  // namespace
