#include "s57/chart_rule_request.h"

#include "core/code_page.h"
#include "core/compression.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "presentation/inst_list.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "s57/chart_rule_request_format.h"
#include "s57/s57_reader.h"
#include "tests/net/loopback_listener.h"
#include "tests/net/standin_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace Tavrik;
namespace fs = std::filesystem;

// S-57 codes of the classes and attributes the tests send.
constexpr std::int32_t kDEPARE = 42;
constexpr std::int32_t kDEPCNT = 43;
constexpr std::int32_t kLIGHTS = 75;
constexpr std::int32_t kOBSTRN = 86;
constexpr std::int32_t kTOPMAR = 144;
constexpr std::int32_t kWRECKS = 159;
constexpr std::int32_t kSOUNDG = 129;
constexpr std::int32_t kDRVAL1 = 87;
constexpr std::int32_t kDRVAL2 = 88;
constexpr std::int32_t kVALSOU = 179;
constexpr std::int32_t kACHARE = 4;
constexpr std::int32_t kCATACH = 8;
constexpr std::int32_t kBOYLAT = 17;
constexpr std::int32_t kBOYSHP = 4;
constexpr std::int32_t kCOLOUR = 75;
constexpr std::int32_t kCOLPAT = 76;
constexpr std::int32_t kBERTHS = 10;
constexpr std::int32_t kLNDELV = 72;
constexpr std::int32_t kOBJNAM = 116;
constexpr std::int32_t kELEVAT = 90;
constexpr std::int32_t kBOYSPP = 19;
constexpr std::int32_t kDAYMAR = 39;
constexpr std::int32_t kLNDMRK = 74;
constexpr std::int32_t kLOGPON = 80;
constexpr std::int32_t kCATLMK = 35;
constexpr std::int32_t kCATSPM = 66;
constexpr std::int32_t kCONVIS = 83;
constexpr std::int32_t kFUNCTN = 94;
constexpr std::int32_t kTOPSHP = 171;
constexpr std::int32_t kCHKPNT = 28;
constexpr std::int32_t kPILPNT = 90;
constexpr std::int32_t kCATPLE = 45;
constexpr std::int32_t kRDOSTA = 105;
constexpr std::int32_t kCATROS = 53;
constexpr std::int32_t kVEGATN = 155;
constexpr std::int32_t kNEWOBJ = 163;
constexpr std::int32_t kUnknownClass = 9999;

// CS procedure numbers of the instruction model.
constexpr std::uint8_t kCsDEPARE = 3;
constexpr std::uint8_t kCsDEPCNT = 4;
constexpr std::uint8_t kCsLIGHTS = 7;
constexpr std::uint8_t kCsOBSTRN = 9;
constexpr std::uint8_t kCsRESARE = 15;
constexpr std::uint8_t kCsRESTRN = 16;
constexpr std::uint8_t kCsSOUNDG = 22;
constexpr std::uint8_t kCsTOPMAR = 24;
constexpr std::uint8_t kCsWRECKS = 28;

struct Feature {
    RuleGroup group;
    std::int32_t classCode;
    std::vector<std::pair<std::int32_t, std::string>> attributes;
};

std::vector<std::uint8_t> BuildPayload(const std::vector<Feature>& features, std::array<std::size_t, kRuleGroupCount>& counts) {
    std::vector<std::uint8_t> payload{1};
    counts = {};
    for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
        std::vector<const Feature*> inGroup;
        for (const Feature& feature : features)
            if (static_cast<std::size_t>(feature.group) == g) inGroup.push_back(&feature);
        counts[g] = inGroup.size();
        AppendRuleGroupCount(payload, static_cast<std::int32_t>(inGroup.size()));
        for (const Feature* feature : inGroup) {
            AppendRuleFeatureHead(payload, feature->group, feature->classCode, static_cast<std::uint16_t>(feature->attributes.size()));
            for (const auto& [code, value] : feature->attributes) EXPECT_TRUE(AppendRuleAttribute(payload, code, value));
        }
    }
    return payload;
}

class ChartRuleRequestTest : public ::testing::Test {
protected:
    // What the stand-in is started with besides its port.
    virtual std::vector<std::string> StandinArguments() const { return {}; }

    void SetUp() override {
        standin_.emplace(StandinArguments());
        if (!standin_->Started()) GTEST_SKIP() << "the stand-in server did not start: " << Testing::StandinProcess::Executable();
        InitRequestCipher();
        g_chartServiceHost = "127.0.0.1";
        g_chartServicePort = standin_->Port();
        client_.sendTimeout = 30;
        client_.receiveTimeout = 30;
        client_.firstAnswerTimeout = 60;
    }
    void TearDown() override { g_chartServicePort = kDefaultChartServicePort; }

    std::int32_t Request(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& out,
                         const std::string& workspace = "workspace", const std::string& user = "tester") {
        return ChartRuleRequest::RequestRules(client_, workspace, user, 0xFEDCBA9876543210ull, payload.data(),
                                              payload.size(), &out);
    }

    std::optional<Testing::StandinProcess> standin_;
    RawHttp client_;
};

TEST_F(ChartRuleRequestTest, PreconditionsFailWithThreeBeforeSending) {
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({}, counts);
    std::vector<std::uint8_t> out = {1, 2, 3};
    std::string longName;
    for (int i = 0; i < 257; ++i) longName += "图";
    const std::pair<std::string, std::string> refused[] = {
        {longName, "tester"}, {".x", "tester"}, {"", "tester"}, {"workspace", "ab"},
        {"workspace", std::string(33, 'u')}, {"workspace", "张三"},
    };
    for (const auto& [workspace, user] : refused) {
        EXPECT_EQ(Request(payload, out, workspace, user), kRulesPreconditionFailed) << workspace << " / " << user;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(client_.status, -1);  // nothing was exchanged
    }
    EXPECT_EQ(ChartRuleRequest::RequestRules(client_, "workspace", "tester", 1, payload.data(), payload.size(), nullptr),
              kRulesPreconditionFailed);
    EXPECT_EQ(ChartRuleRequest::RequestRules(client_, "workspace", "tester", 1, payload.data(), 0, &out),
              kRulesPreconditionFailed);
    // The limits themselves are accepted.
    EXPECT_EQ(Request(payload, out, longName.substr(3), "abc"), kRulesSucceeded);
    EXPECT_EQ(Request(payload, out, "workspace", "张三丰"), kRulesSucceeded);
    EXPECT_EQ(Request(payload, out, "workspace", std::string(32, 'u')), kRulesSucceeded);
}

TEST_F(ChartRuleRequestTest, EmptyCellStillAsksAndGetsAnEmptyTable) {
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({}, counts);
    EXPECT_EQ(payload, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Request(payload, out), kRulesSucceeded);
    const auto reply = ParseRuleReply(out.data(), out.size(), counts);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->rules.empty());
}

TEST_F(ChartRuleRequestTest, ResultCodesOfBrokenOrRefusedReplies) {
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({{RuleGroup::Areas, kDEPARE, {{kDRVAL1, "5"}}}}, counts);
    struct Case {
        const char* header;
        const char* value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"X-Standin-Result", "7", 7},           // the service's own result passes through
        {"X-Standin-Result", "0.0", kRulesExchangeFailed},
        {"X-Standin-Result", "\"0\"", kRulesExchangeFailed},
        {"X-Standin-Fault", "bad-length", kRulesExchangeFailed},
        {"X-Standin-Fault", "truncate", kRulesExchangeFailed},
        {"X-Standin-Fault", "drop", kRulesExchangeFailed},
        {"X-Standin-Fault", "zlib", kRulesExchangeFailed},
    };
    for (const Case& c : cases) {
        client_.requestHeaders.clear();
        client_.requestHeaders.emplace(c.header, c.value);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(Request(payload, out), c.expected) << c.header << ": " << c.value;
    }
    // A delay past the first-answer time-out.
    client_.requestHeaders.clear();
    client_.requestHeaders.emplace("X-Standin-Fault", "delay:3");
    client_.firstAnswerTimeout = 1;
    std::vector<std::uint8_t> out;
    EXPECT_EQ(Request(payload, out), kRulesExchangeFailed);
}

TEST_F(ChartRuleRequestTest, ResultZeroWithoutRecordsLeavesTheBufferEmpty) {
    // A payload the service cannot read gets an answer without records; its result is replaced by 0.
    const std::vector<std::uint8_t> unreadable = {1, 0xFF};
    client_.requestHeaders.emplace("X-Standin-Result", "0");
    std::vector<std::uint8_t> out = {9};
    EXPECT_EQ(Request(unreadable, out), kRulesSucceeded);
    EXPECT_TRUE(out.empty());
    client_.requestHeaders.clear();
    EXPECT_EQ(Request(unreadable, out), 5);  // the service's own "cannot read the payload"
}

TEST(ChartRuleReply, StatusOtherThan200AndNoServer) {
    Testing::LoopbackListener listener;
    listener.ServeOnce([](int connection) {
        Testing::LoopbackListener::ReadHead(connection);
        const std::string answer = "HTTP/1.1 500 Oops\r\nContent-Length: 16\r\n\r\n\x0c\0\0\0{\"result\":0}";
        send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(connection);
    });
    g_chartServicePort = listener.Port();
    RawHttp client;
    const std::vector<std::uint8_t> payload = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> out;
    EXPECT_EQ(ChartRuleRequest::RequestRules(client, "w", "abc", 0, payload.data(), payload.size(), &out), kRulesExchangeFailed);
    EXPECT_EQ(client.status, 500);
    g_chartServicePort = kDefaultChartServicePort;
}

TEST(ChartRuleRequestBody, EncodedHeaderThenTheGzipPayload) {
    InitRequestCipher();
    Testing::LoopbackListener listener;
    std::string received;
    listener.ServeOnce([&received](int connection) {
        received = Testing::LoopbackListener::ReadHead(connection);
        const auto lengthAt = received.find("Content-Length: ");
        const std::size_t headEnd = received.find("\r\n\r\n") + 4;
        const std::size_t bodyLength = std::stoul(received.substr(lengthAt + 16));
        char buffer[1024];
        while (received.size() < headEnd + bodyLength) {
            const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        close(connection);
    });
    g_chartServicePort = listener.Port();
    RawHttp client;
    const std::vector<std::uint8_t> payload = {8, 1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> out;
    EXPECT_EQ(ChartRuleRequest::RequestRules(client, "海图空间", "tester", 0xFFFFFFFFFFFFFFFFull, payload.data(),
                                             payload.size(), &out),
              kRulesExchangeFailed);
    g_chartServicePort = kDefaultChartServicePort;
    listener.Join();

    ASSERT_EQ(received.rfind("POST /chart/2 HTTP/1.1\r\n", 0), 0u) << received;
    const std::size_t headEnd = received.find("\r\n\r\n") + 4;
    const std::vector<std::uint8_t> body(received.begin() + static_cast<std::ptrdiff_t>(headEnd), received.end());
    std::size_t offset = 0;
    std::string header;
    ASSERT_TRUE(ReadRequestField(body, offset, header));
    EXPECT_EQ(header, R"({"hash":18446744073709551615,"spaceName":"海图空间","user":"tester"})");
    std::vector<std::uint8_t> inflated;
    const std::int32_t size = InflateToVector(body.data() + offset, static_cast<std::int32_t>(body.size() - offset), inflated);
    ASSERT_EQ(size, static_cast<std::int32_t>(payload.size()));
    inflated.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(inflated, payload);
}

TEST(ChartRuleReply, JsonAndRecordSplitting) {
    RawHttp done;
    done.status = 200;
    const auto reply = [&done](std::vector<std::uint8_t> bytes, std::int32_t& result, std::vector<std::uint8_t>& out) {
        done.contentLength = static_cast<std::int32_t>(bytes.size());
        result = kRulesExchangeFailed;
        ChartRuleRequest::OnRulesReply(bytes, result, out, done);
    };
    std::int32_t result = 0;
    std::vector<std::uint8_t> out;
    const std::string json = R"({"result":0})";
    std::vector<std::uint8_t> ok = {12, 0, 0, 0};
    ok.insert(ok.end(), json.begin(), json.end());
    reply(ok, result, out);
    EXPECT_EQ(result, 0);
    // J = 0 leaves no JSON text: a parse error.
    reply({0, 0, 0, 0}, result, out);
    EXPECT_EQ(result, kRulesExchangeFailed);
    // J longer than the body: the JSON text is taken as empty.
    reply({200, 0, 0, 0, '{', '}'}, result, out);
    EXPECT_EQ(result, kRulesExchangeFailed);
    // Fewer than four bytes.
    reply({1, 2}, result, out);
    EXPECT_EQ(result, kRulesExchangeFailed);
    // A tail that is not gzip.
    std::vector<std::uint8_t> badTail = ok;
    badTail.push_back(0x78);
    badTail.push_back(0x9C);
    out = {1};
    reply(badTail, result, out);
    EXPECT_EQ(result, kRulesExchangeFailed);
    EXPECT_TRUE(out.empty());
    // Announced length different from what arrived.
    done.contentLength = 99;
    result = kRulesExchangeFailed;
    ChartRuleRequest::OnRulesReply(ok, result, out, done);
    EXPECT_EQ(result, kRulesExchangeFailed);
}

TEST(ChartRuleRecords, PayloadAndReplyRoundTripAndRefuseShortInput) {
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({{RuleGroup::Points, kLIGHTS, {{1, "a"}, {2, "灯"}}},
                                       {RuleGroup::Soundings, kSOUNDG, {}},
                                       {RuleGroup::Lines, kDEPCNT, {{3, ""}}}},
                                      counts);
    const auto parsed = ParseRulePayload(payload.data(), payload.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->productSpecification, 1);
    ASSERT_EQ(parsed->groups[0].size(), 1u);
    EXPECT_EQ(parsed->groups[0][0].classCode, kLIGHTS);
    EXPECT_EQ(parsed->groups[0][0].attributes[1].second, "灯");
    EXPECT_EQ(parsed->groups[1][0].classCode, 0);  // soundings carry no class code
    EXPECT_EQ(parsed->groups[2][0].attributes[0].first, 3);
    for (std::size_t cut = 0; cut < payload.size(); ++cut) EXPECT_FALSE(ParseRulePayload(payload.data(), cut)) << cut;
    std::vector<std::uint8_t> tooLong;
    EXPECT_FALSE(AppendRuleAttribute(tooLong, 1, std::string(kMaxRuleAttributeBytes + 1, 'x')));
    EXPECT_TRUE(tooLong.empty());

    std::vector<std::uint8_t> records;
    AppendRulePosition(records, 1);
    AppendServiceRule(records, ServiceRule{8, 'O', 2, 27070, {13, 7}});
    for (const std::int32_t position : {1, 0, 1, 1, 1, 1, 1}) AppendRulePosition(records, position);
    const std::array<std::size_t, kRuleGroupCount> replyCounts = {1, 1, 1, 1};
    const auto reply = ParseRuleReply(records.data(), records.size(), replyCounts);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->rules.size(), 1u);
    EXPECT_EQ(reply->rules[0].viewingGroup, 27070);
    EXPECT_EQ(reply->rules[0].instructions, (std::vector<std::uint8_t>{13, 7}));
    EXPECT_EQ(reply->positions[2], (std::vector<std::int32_t>{1}));
    EXPECT_EQ(reply->positions[3], (std::vector<std::int32_t>{1, 1}));
    EXPECT_FALSE(ParseRuleReply(records.data(), records.size() - 1, replyCounts));
}

// --- Rules chosen by the stand-in service ------------------------------------------------------

class ChartRulesChosen : public ChartRuleRequestTest {
protected:
    void SetUp() override {
        ChartRuleRequestTest::SetUp();
        if (IsSkipped()) return;
        if (!LoadShippedPresentationLibrary(library_, std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb"))
            GTEST_SKIP() << "the presentation library was not built";
    }

    // The procedures named by the CS instructions of a rule.
    std::set<std::uint8_t> Procedures(const ServiceRule& rule) {
        InstList list;
        EXPECT_TRUE(ReadInstList(list, rule.instructions.data(), rule.instructions.size(), &library_));
        std::set<std::uint8_t> procedures;
        for (const auto& instruction : list)
            if (instruction->type == kInstCS) procedures.insert(static_cast<const InstCS&>(*instruction).procedure);
        return procedures;
    }

    PresentationLibrary library_;
};

TEST_F(ChartRulesChosen, ConditionalProceduresAndFallback) {
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({{RuleGroup::Points, kLIGHTS, {}},
                                       {RuleGroup::Points, kTOPMAR, {}},
                                       {RuleGroup::Points, kWRECKS, {{kVALSOU, "3.2"}}},
                                       {RuleGroup::Points, kOBSTRN, {}},
                                       {RuleGroup::Points, kUnknownClass, {}},
                                       {RuleGroup::Soundings, 0, {}},
                                       {RuleGroup::Lines, kDEPCNT, {}},
                                       {RuleGroup::Areas, kDEPARE, {{kDRVAL1, "5"}, {kDRVAL2, "10"}}}},
                                      counts);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Request(payload, out), kRulesSucceeded);
    const auto reply = ParseRuleReply(out.data(), out.size(), counts);
    ASSERT_TRUE(reply);
    const auto rule = [&reply](std::size_t group, std::size_t index) -> const ServiceRule& {
        const std::int32_t position = reply->positions[group][index];
        EXPECT_GE(position, 1);
        EXPECT_LE(position, static_cast<std::int32_t>(reply->rules.size()));
        return reply->rules[static_cast<std::size_t>(std::max(position, 1) - 1)];
    };
    const std::pair<std::size_t, std::uint8_t> expected[] = {{0, kCsLIGHTS}, {4, kCsWRECKS}, {6, kCsOBSTRN}};
    for (const auto& [index, procedure] : expected) {
        EXPECT_TRUE(Procedures(rule(0, index)).count(procedure)) << "simplified point " << index / 2;
        EXPECT_TRUE(Procedures(rule(0, index + 1)).count(procedure)) << "paper-chart point " << index / 2;
    }
    // Simplified symbols show no topmarks; the paper-chart rule calls the procedure.
    EXPECT_TRUE(Procedures(rule(0, 2)).empty());
    EXPECT_TRUE(Procedures(rule(0, 3)).count(kCsTOPMAR));
    EXPECT_TRUE(Procedures(rule(1, 0)).count(kCsSOUNDG));
    EXPECT_TRUE(Procedures(rule(2, 0)).count(kCsDEPCNT));
    EXPECT_TRUE(Procedures(rule(3, 0)).count(kCsDEPARE));
    EXPECT_TRUE(Procedures(rule(3, 1)).count(kCsDEPARE));
    // An unknown class gets the S-52 fallback: the question-mark symbol.
    InstList fallback;
    const ServiceRule& unknown = rule(0, 8);
    ASSERT_TRUE(ReadInstList(fallback, unknown.instructions.data(), unknown.instructions.size(), &library_));
    ASSERT_EQ(fallback.size(), 1u);
    ASSERT_EQ(fallback[0]->type, kInstSY);
    EXPECT_EQ(static_cast<const InstSY&>(*fallback[0]).symbol, library_.GetSymbols().IndexOf("QUESMRK1"));
    // Depth areas belong to the base display (category 1).
    EXPECT_EQ(rule(3, 0).displayCategory, 1);
}

TEST_F(ChartRulesChosen, AttributeConditionsChooseTheEntry) {
    // Anchorage areas: category 8 has an entry of its own; other categories and none take the
    // entry without conditions.
    std::array<std::size_t, kRuleGroupCount> counts{};
    const auto payload = BuildPayload({{RuleGroup::Areas, kACHARE, {{kCATACH, "8"}}},
                                       {RuleGroup::Areas, kACHARE, {{kCATACH, "1"}}},
                                       {RuleGroup::Areas, kACHARE, {}}},
                                      counts);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Request(payload, out), kRulesSucceeded);
    const auto reply = ParseRuleReply(out.data(), out.size(), counts);
    ASSERT_TRUE(reply);
    const auto& plain = reply->positions[static_cast<std::size_t>(RuleGroup::Areas)];
    ASSERT_EQ(plain.size(), 6u);
    const auto procedures = [&](std::size_t index) { return Procedures(reply->rules.at(static_cast<std::size_t>(plain[index] - 1))); };
    EXPECT_TRUE(procedures(1).count(kCsRESTRN));
    EXPECT_TRUE(procedures(3).count(kCsRESTRN));
    EXPECT_EQ(plain[3], plain[5]);  // equal choices share one rule
    EXPECT_NE(plain[1], plain[3]);
}

using Names = std::vector<std::string>;

// The symbols, line styles, patterns, texts and procedures of a rule: "SY:BOYCON01",
// "LC:ACHARE51", "AP:VEGATN03", "TE:'%s'", "TX:OBJNAM", "CS:16".
Names Named(const ServiceRule& rule, PresentationLibrary& library) {
    const auto name = [](const Symbols& items, std::int32_t index) {
        const Symbol* item = items.At(index);
        return item != nullptr ? item->Name() : std::string("?");
    };
    InstList list;
    EXPECT_TRUE(ReadInstList(list, rule.instructions.data(), rule.instructions.size(), &library));
    Names names;
    for (const auto& instruction : list) {
        if (instruction->type == kInstSY) {
            names.push_back("SY:" + name(library.GetSymbols(), static_cast<const InstSY&>(*instruction).symbol));
        } else if (instruction->type == kInstLC) {
            names.push_back("LC:" + name(library.GetLinestyles(), static_cast<const InstLC&>(*instruction).linestyle));
        } else if (instruction->type == kInstAP) {
            names.push_back("AP:" + name(library.GetPatterns(), static_cast<const InstAP&>(*instruction).pattern));
        } else if (instruction->type == kInstCS) {
            names.push_back("CS:" + std::to_string(static_cast<const InstCS&>(*instruction).procedure));
        } else if (instruction->type == kInstTE) {
            names.push_back("TE:" + static_cast<const InstTE&>(*instruction).text);
        } else if (instruction->type == kInstTX) {
            names.push_back("TX:" + static_cast<const InstTX&>(*instruction).text);
        }
    }
    return names;
}

// The named rules the service answers for the features, per group in the order of their rule
// positions (two per point and area, one per line).
class NamedRules : public ChartRulesChosen {
protected:
    std::array<std::vector<Names>, kRuleGroupCount> Ask(const std::vector<Feature>& features) {
        std::array<std::vector<Names>, kRuleGroupCount> named;
        std::array<std::size_t, kRuleGroupCount> counts{};
        const auto payload = BuildPayload(features, counts);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(Request(payload, out), kRulesSucceeded);
        const auto reply = ParseRuleReply(out.data(), out.size(), counts);
        EXPECT_TRUE(reply);
        if (!reply) return named;
        for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
            for (const std::int32_t position : reply->positions[g]) {
                EXPECT_GE(position, 1);
                named[g].push_back(Named(reply->rules.at(static_cast<std::size_t>(std::max(position, 1) - 1)), library_));
            }
        }
        return named;
    }
};

constexpr std::size_t kPoints = static_cast<std::size_t>(RuleGroup::Points);
constexpr std::size_t kAreas = static_cast<std::size_t>(RuleGroup::Areas);

TEST_F(NamedRules, PointsGetASymbolTheLibraryHasAndAnchoragesKeepTheirRestrictions) {
    // Lateral buoys with colour lists, as on the Chart 1 aids and topmark plates: the file's
    // coloured paper-chart symbols exist only as bitmaps, so the shape's own symbol is chosen
    // rather than a rule without a body.
    const auto rules = Ask({{RuleGroup::Points, kBOYLAT, {{kBOYSHP, "1"}, {kCOLOUR, "4,3,4"}, {kCOLPAT, "1"}}},
                            {RuleGroup::Points, kBOYLAT, {{kBOYSHP, "4"}, {kCOLOUR, "3"}}},
                            {RuleGroup::Areas, kACHARE, {}}});
    ASSERT_EQ(rules[kPoints].size(), 4u);
    ASSERT_EQ(rules[kAreas].size(), 2u);
    EXPECT_EQ(rules[kPoints][1], (Names{"SY:BOYCON01", "TE:'%s'"}));  // paper chart
    EXPECT_EQ(rules[kPoints][3], (Names{"SY:BOYPIL01", "TE:'%s'"}));
    // The anchorage takes S-52's entry: the anchor line style and the restrictions procedure, where
    // the file's symbolized entry, even as it corrects it further down, calls the restricted-area
    // procedure, which would replace both by the caution boundary of a restricted area.
    const Names& anchorage = rules[kAreas][0];
    EXPECT_NE(std::find(anchorage.begin(), anchorage.end(), "SY:ACHARE51"), anchorage.end());
    EXPECT_NE(std::find(anchorage.begin(), anchorage.end(), "LC:ACHARE51"), anchorage.end());
    EXPECT_NE(std::find(anchorage.begin(), anchorage.end(), "CS:" + std::to_string(kCsRESTRN)), anchorage.end());
    EXPECT_EQ(std::find(anchorage.begin(), anchorage.end(), "CS:" + std::to_string(kCsRESARE)), anchorage.end());
}

TEST_F(NamedRules, MarksTheFileWouldHaveMisdrawnTakeS52Entries) {
    // Daymarks by their board's shape (the file names coloured bitmaps, and calls the topmark
    // procedure for a rhombus), a special-purpose can buoy, a radio tower that is conspicuous only
    // when CONVIS says so, a white lighthouse (Thomas Point Shoal Light: the file's white-tower entry
    // names a picture that the library holds as the radio tower), a log pond point and a check point
    // with the S-52 symbols the default source lacks, piles, and a church tower (FUNCTN 20).
    const auto rules = Ask({{RuleGroup::Points, kDAYMAR, {{kTOPSHP, "24"}, {kCOLOUR, "3,3"}, {kCOLPAT, "6"}}},
                            {RuleGroup::Points, kDAYMAR, {{kTOPSHP, "25"}}},
                            {RuleGroup::Points, kDAYMAR, {{kTOPSHP, "19"}, {kCOLOUR, "4,4"}, {kCOLPAT, "6"}}},
                            {RuleGroup::Points, kBOYSPP, {{kBOYSHP, "2"}, {kCATSPM, "19"}}},
                            {RuleGroup::Points, kLNDMRK, {{kCATLMK, "17"}, {kFUNCTN, "31"}, {kCONVIS, "2"}}},
                            {RuleGroup::Points, kLNDMRK, {{kCATLMK, "17"}, {kFUNCTN, "31"}, {kCONVIS, "1"}}},
                            {RuleGroup::Points, kLOGPON, {}},
                            {RuleGroup::Points, kDAYMAR, {{kCOLOUR, "11,1"}, {kCOLPAT, "6"}, {kTOPSHP, "12"}}},
                            {RuleGroup::Points, kLNDMRK,
                             {{kCATLMK, "17"}, {kCOLOUR, "1"}, {kCONVIS, "1"}, {kFUNCTN, "33"}, {kOBJNAM, "Thomas Point Shoal Light"}}},
                            {RuleGroup::Points, kLNDMRK, {{kCATLMK, "17"}, {kCOLOUR, "1"}}},
                            {RuleGroup::Points, kCHKPNT, {}},
                            {RuleGroup::Points, kPILPNT, {{kCATPLE, "3"}}},
                            {RuleGroup::Points, kLNDMRK, {{kCATLMK, "17"}, {kFUNCTN, "20"}, {kCONVIS, "2"}}}});
    ASSERT_EQ(rules[kPoints].size(), 26u);
    const auto symbol = [&rules](std::size_t rule) {
        const Names& names = rules[kPoints][rule];
        return names.empty() ? std::string() : names.front();
    };
    EXPECT_EQ(symbol(1), "SY:DAYTRI21");
    EXPECT_EQ(symbol(3), "SY:DAYTRI25");
    EXPECT_EQ(symbol(5), "SY:DAYSQR21");
    EXPECT_EQ(symbol(7), "SY:BOYCAN01");
    EXPECT_EQ(symbol(9), "SY:TOWERS05");
    EXPECT_EQ(symbol(11), "SY:TOWERS15");
    EXPECT_EQ(symbol(12), "SY:FLTHAZ02");
    EXPECT_EQ(symbol(13), "SY:FLTHAZ02");
    EXPECT_EQ(symbol(15), "SY:DAYSQR21");
    EXPECT_EQ(rules[kPoints][16], (Names{"SY:TOWERS03", "TX:OBJNAM"}));
    EXPECT_EQ(rules[kPoints][17], (Names{"SY:TOWERS03", "TX:OBJNAM"}));
    EXPECT_EQ(symbol(19), "SY:TOWERS01");
    EXPECT_EQ(symbol(20), "SY:CHKPNT01");
    EXPECT_EQ(symbol(21), "SY:CHKPNT01");
    EXPECT_EQ(rules[kPoints][22], (Names{"SY:PILPNT02"}));
    EXPECT_EQ(rules[kPoints][23], (Names{"SY:PILPNT02"}));
    // A church tower that is not conspicuous: the file drew it in the black of a conspicuous one.
    EXPECT_EQ(rules[kPoints][25], (Names{"SY:BUIREL01"}));
}

TEST_F(NamedRules, SimplifiedSymbolsTakeS52Entries) {
    // No topmark on the simplified symbols (the file draws a besom); the paper chart's topmark
    // procedure. The DGPS station and the new object, whose simplified symbol names the file
    // misspells; a vegetation area's pattern, which the file gives only as a picture.
    const auto rules = Ask({{RuleGroup::Points, kTOPMAR, {{kTOPSHP, "15"}}},
                            {RuleGroup::Points, kTOPMAR, {{kTOPSHP, "16"}}},
                            {RuleGroup::Points, kRDOSTA, {{kCATROS, "10"}}},
                            {RuleGroup::Points, kNEWOBJ, {}},
                            {RuleGroup::Areas, kVEGATN, {}}});
    ASSERT_EQ(rules[kPoints].size(), 8u);
    ASSERT_EQ(rules[kAreas].size(), 2u);
    EXPECT_EQ(rules[kPoints][0], Names{});
    EXPECT_EQ(rules[kPoints][1], (Names{"CS:" + std::to_string(kCsTOPMAR)}));
    EXPECT_EQ(rules[kPoints][2], Names{});
    EXPECT_EQ(rules[kPoints][4], (Names{"SY:DRFSTA01"}));
    // The paper chart's DGPS station is S-52's symbol with its letters drawn, not a radio
    // station with the letters typed beside it.
    EXPECT_EQ(rules[kPoints][5], (Names{"SY:DRFSTA01"}));
    EXPECT_EQ(rules[kPoints][6], (Names{"SY:NEWOBJ01"}));
    EXPECT_EQ(rules[kAreas][0], (Names{"AP:VEGATN03"}));
    EXPECT_EQ(rules[kAreas][1], (Names{"AP:VEGATN03"}));
}

// Landmarks in the simplified look: S-52 4.0's own simplified symbol for each category, function
// and conspicuousness, where the file had the plain landmark's circle for most categories that
// are not conspicuous (windmills, windmotors, dish aerials, monuments) and radio towers without
// their radio arcs.
TEST_F(NamedRules, SimplifiedLandmarksTakeS52Entries) {
    struct Case {
        const char* catlmk;  // empty: not given
        const char* convis;
        const char* functn;
        const char* symbol;  // S-52 4.0's simplified symbol
    };
    const Case cases[] = {
        {"", "", "", "POSGEN01"},          {"", "1", "", "POSGEN03"},
        {"1", "", "", "CAIRNS01"},         {"1", "1", "", "CAIRNS11"},
        {"3", "", "", "CHIMNY01"},         {"3", "1", "", "CHIMNY11"},
        {"4", "", "", "DSHAER01"},         {"4", "1", "", "DSHAER11"},
        {"5", "", "", "FLGSTF01"},         {"5", "1", "", "FLGSTF01"},
        {"6", "", "", "FLASTK01"},         {"7", "", "", "MSTCON04"},
        {"7", "1", "", "MSTCON14"},        {"8", "", "", "POSGEN03"},
        {"9", "", "", "MONUMT02"},         {"9", "1", "", "MONUMT12"},
        {"10", "", "", "MONUMT02"},        {"12", "", "", "MONUMT02"},
        {"13", "", "", "MONUMT02"},        {"15", "", "", "DOMES001"},
        {"15", "", "20", "BUIREL01"},      {"16", "", "", "RASCAN01"},
        {"17", "", "", "TOWERS01"},        {"17", "1", "", "TOWERS03"},
        {"17", "", "31", "TOWERS05"},      {"17", "1", "31", "TOWERS15"},
        {"17", "2", "31", "TOWERS05"},     {"17", "", "33", "TOWERS01"},
        {"17", "1", "33", "TOWERS03"},     {"17", "1", "20", "BUIREL13"},
        {"18", "", "", "WNDMIL02"},        {"18", "1", "", "WNDMIL12"},
        {"19", "", "", "WIMCOM01"},        {"19", "1", "", "WIMCON11"},
        {"20", "", "", "POSGEN01"},        {"20", "1", "27", "BUIREL15"},
    };
    std::vector<Feature> features;
    for (const Case& c : cases) {
        Feature feature{RuleGroup::Points, kLNDMRK, {}};
        if (*c.catlmk != '\0') feature.attributes.emplace_back(kCATLMK, c.catlmk);
        if (*c.convis != '\0') feature.attributes.emplace_back(kCONVIS, c.convis);
        if (*c.functn != '\0') feature.attributes.emplace_back(kFUNCTN, c.functn);
        features.push_back(feature);
    }
    const auto rules = Ask(features);
    ASSERT_EQ(rules[kPoints].size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Names& simplified = rules[kPoints][2 * i];
        EXPECT_EQ(simplified.empty() ? std::string() : simplified.front(), std::string("SY:") + c.symbol)
            << "CATLMK " << c.catlmk << ", CONVIS " << c.convis << ", FUNCTN " << c.functn;
    }
}

// With the IHO library's DAI file the service answers that library's own look-up tables: texts
// keep the words around their values, anchorages keep their restrictions procedure.
class IhoLibraryRules : public NamedRules {
protected:
    static std::string DaiFile() { return std::string(TAVRIK_SHARED_DATA) + "/s52/iho_preslib_4.0/PresLib_e4.0.0.dai"; }
    std::vector<std::string> StandinArguments() const override { return {"--symbols", DaiFile()}; }
    void SetUp() override {
        if (!fs::exists(DaiFile())) GTEST_SKIP() << "the IHO library is missing: " << DaiFile();
        NamedRules::SetUp();
    }
};

TEST_F(IhoLibraryRules, LookupTablesOfTheDaiFile) {
    const auto rules = Ask({{RuleGroup::Points, kBERTHS, {{kOBJNAM, "5"}}},
                            {RuleGroup::Points, kLNDELV, {{kELEVAT, "12"}}},
                            {RuleGroup::Points, kBOYLAT, {{kBOYSHP, "2"}, {kCOLOUR, "3,4,3"}}},
                            {RuleGroup::Areas, kACHARE, {}}});
    ASSERT_EQ(rules[kPoints].size(), 6u);
    ASSERT_EQ(rules[kAreas].size(), 2u);
    EXPECT_EQ(rules[kPoints][1], (Names{"SY:BRTHNO01", "TE:'Nr %s'"}));
    EXPECT_EQ(rules[kPoints][3], (Names{"SY:POSGEN04", "TE:'%3.0lf m'"}));
    EXPECT_EQ(rules[kPoints][5], (Names{"SY:BOYCAN01", "TE:'by %s'"}));
    EXPECT_EQ(rules[kAreas][0], (Names{"SY:ACHARE51", "TX:OBJNAM", "LC:ACHARE51", "CS:" + std::to_string(kCsRESTRN)}));
}

// Every feature of every real cell gets a rule: the payload is built from the reader's records
// (points, soundings, lines and areas; records without geometry are not sent).
class RealCells : public ChartRulesChosen {};

std::vector<fs::path> CellsUnder(const fs::path& folder) {
    std::vector<fs::path> cells;
    if (!fs::exists(folder)) return cells;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".000") cells.push_back(entry.path());
    std::sort(cells.begin(), cells.end());
    return cells;
}

TEST_F(RealCells, EveryFeatureGetsARule) {
    const fs::path data = TAVRIK_SHARED_DATA;
    auto cells = CellsUnder(data / "s57" / "noaa_US4MD81M");
    const auto chart1 = CellsUnder(data / "s57" / "ecdis_chart1");
    cells.insert(cells.end(), chart1.begin(), chart1.end());
    if (cells.empty()) GTEST_SKIP() << "no S-57 cells under " << data / "s57";

    // Buoys and beacons: their body is their symbol, in both point tables.
    const std::set<std::int32_t> aids = {5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19};
    std::set<std::uint8_t> procedures;
    for (const fs::path& cell : cells) {
        S57Reader reader(nullptr, kCodePageUtf8);
        ASSERT_TRUE(reader.ReadCell(cell.string(), true)) << cell;
        std::vector<Feature> features;
        for (const auto& record : reader.features) {
            RuleGroup group;
            if (record->PRIM == 1) group = record->OBJL == kSOUNDG ? RuleGroup::Soundings : RuleGroup::Points;
            else if (record->PRIM == 2) group = RuleGroup::Lines;
            else if (record->PRIM == 3) group = RuleGroup::Areas;
            else continue;
            Feature feature{group, record->OBJL, {}};
            for (const auto& attribute : record->attributes) feature.attributes.emplace_back(attribute.ATTL, attribute.ATVL);
            for (const auto& attribute : record->nationalAttributes)
                feature.attributes.emplace_back(attribute.ATTL, WideToUtf8(attribute.ATVL, kCodePageUtf8));
            features.push_back(std::move(feature));
        }
        std::array<std::size_t, kRuleGroupCount> counts{};
        const auto payload = BuildPayload(features, counts);
        std::vector<std::uint8_t> out;
        ASSERT_EQ(Request(payload, out), kRulesSucceeded) << cell;
        const auto reply = ParseRuleReply(out.data(), out.size(), counts);
        ASSERT_TRUE(reply) << cell;
        for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
            for (const std::int32_t position : reply->positions[g]) {
                EXPECT_GE(position, 1) << cell << " group " << g;
                EXPECT_LE(position, static_cast<std::int32_t>(reply->rules.size())) << cell;
            }
        }
        std::size_t point = 0;
        for (const Feature& feature : features) {
            if (feature.group != RuleGroup::Points) continue;
            for (std::size_t table = 0; table < 2; ++table, ++point) {
                const std::int32_t position = reply->positions[kPoints].at(point);
                if (!aids.contains(feature.classCode) || position < 1) continue;
                const Names names = Named(reply->rules.at(static_cast<std::size_t>(position - 1)), library_);
                EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with("SY:"); }))
                    << cell << ": class " << feature.classCode << (table == 0 ? " simplified" : " paper chart");
            }
        }
        for (const ServiceRule& rule : reply->rules) {
            InstList list;
            EXPECT_TRUE(ReadInstList(list, rule.instructions.data(), rule.instructions.size(), &library_)) << cell;
            const auto used = Procedures(rule);
            procedures.insert(used.begin(), used.end());
        }
    }
    for (const std::uint8_t procedure : {kCsDEPARE, kCsDEPCNT, kCsLIGHTS, kCsOBSTRN, kCsTOPMAR, kCsWRECKS, kCsSOUNDG})
        EXPECT_TRUE(procedures.count(procedure)) << "no rule calls procedure " << int(procedure);
}

}  // namespace
