// What a start of the stand-in does to a data folder another stand-in is using: a second start
// on the port the first listens on fails and leaves the first one's conversion whole, and one
// beside it on another port clears nothing either. What a stand-in left in the folder goes once
// a start finds no other stand-in using it. The conversion is driven here by hand, so that the
// second start falls between its conversion and its download.
#include "auxdata/epsg_table.h"
#include "auxdata/gzip_member.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/net/standin_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Tavrik::test {
namespace {

// A drawing of two lines: one chunk up, a store of a few blocks down.
constexpr char kTwoLines[] =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\n0\n 10\n-76.5\n 20\n38.9\n 30\n0\n 11\n-76.4\n 21\n38.95\n 31\n0\n"
    "  0\nLINE\n  8\n0\n 10\n-76.5\n 20\n38.9\n 30\n0\n 11\n-76.45\n 21\n39.0\n 31\n0\n"
    "  0\nENDSEC\n  0\nEOF\n";

class StandinStart : public ::testing::Test {
protected:
    std::vector<std::string> Options(int port) const {
        return {"--port", std::to_string(port), "--data", folder_.File("standin")};
    }

    // The drawing converted by the stand-in on `port`; its exchange's token, its store waiting
    // for the download. Empty when the conversion failed.
    static std::string Converted(int port) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(60));
        const auto opened = client.Post("/files/upload", {{"file", "plan.dxf"}, {"fileToken", ""}}, "",
                                        "application/octet-stream");
        if (!opened) return {};
        const std::string token = nlohmann::json::parse(opened->body, nullptr, false).value("fileToken", "");
        const std::string drawing = kTwoLines;
        const auto member = GzipMember(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());
        const auto converted = client.Post(
            "/files/upload",
            {{"file", "plan.dxf"}, {"fileToken", token}, {"status", "1"}, {"srcPrj", kLonLatWgs84},
             {"destPrj", EpsgToProj4(kEpsgWebMercator)}, {"xOffset", "0"}, {"yOffset", "0"}},
            std::string(member.begin(), member.end()), "application/octet-stream");
        if (!converted || converted->status != 200) return {};
        return token;
    }

    // The store of the exchange, block by block as the program asks for it; the "status" of the
    // last block asked for, empty without an answer.
    static std::string Downloaded(int port, const std::string& token, std::vector<std::uint8_t>& store) {
        httplib::Client client("127.0.0.1", port);
        for (;;) {
            const auto block =
                client.Post("/files/download",
                            {{"file", "plan.ode"}, {"fileToken", token}, {"pos", std::to_string(store.size())}}, "",
                            "application/octet-stream");
            std::vector<std::uint8_t> bytes;
            if (!block || !InflateMember(block->body, bytes, std::size_t{1} << 20)) return {};
            store.insert(store.end(), bytes.begin(), bytes.end());
            const std::string status = block->get_header_value("status");
            if (status != "0" || bytes.empty()) return status;
        }
    }

    std::string StorePath(const std::string& token) const {
        return folder_.File("standin/conversions/" + token + ".ode");
    }

    TempFolder folder_;
};

TEST_F(StandinStart, ASecondStartLeavesTheRunningStandinsConversion) {
    Testing::StandinProcess first(Options(0));
    ASSERT_TRUE(first.Started()) << "the stand-in did not start";
    const std::string token = Converted(first.Port());
    ASSERT_FALSE(token.empty()) << "the drawing was not converted";
    const auto converted = std::filesystem::file_size(StorePath(token));

    // The run command started again while the first runs: its port is taken.
    const Testing::StandinProcess again(Options(first.Port()));
    EXPECT_FALSE(again.Started());
    // A stand-in beside it on the same folder, on a port of its own.
    const Testing::StandinProcess beside(Options(0));
    ASSERT_TRUE(beside.Started()) << "the stand-in beside it did not start";

    EXPECT_TRUE(std::filesystem::exists(StorePath(token))) << "the running conversion's store was removed";
    std::vector<std::uint8_t> store;
    EXPECT_EQ(Downloaded(first.Port(), token, store), "1") << "the store does not come down to its end";
    EXPECT_EQ(store.size(), converted);
}

TEST_F(StandinStart, WhatAStandinLeftGoesOnceNoOtherUsesTheFolder) {
    std::string token;
    {
        Testing::StandinProcess first(Options(0));
        ASSERT_TRUE(first.Started()) << "the stand-in did not start";
        token = Converted(first.Port());
        ASSERT_FALSE(token.empty()) << "the drawing was not converted";
        // Its exchange is held in its memory alone and never downloaded.
    }
    ASSERT_TRUE(std::filesystem::exists(StorePath(token)));
    const Testing::StandinProcess next(Options(0));
    ASSERT_TRUE(next.Started()) << "the stand-in did not start";
    EXPECT_FALSE(std::filesystem::exists(StorePath(token))) << "what the ended stand-in left is still there";
}

}  // namespace
}  // namespace Tavrik::test
