// The stand-in's conversion service holds its exchanges within bounds: no more at once than its
// limit and no more drawing bytes in all, each refusal with HTTP 503 and the protocol's refusal
// (which the client shows); an exchange ends with its last block, its store removed, and one
// that no request uses any more is dropped after the idle time; each block is read alone from the
// store. A drawing of a few kilobytes whose blocks GDAL would expand without bound is refused at
// once, and drawings of nested blocks within the limits convert as GDAL draws them; one that hides
// its blocks from that measure is ended by a limit of its converter process, and no more
// conversions run at once than the limit; a drawing whose store would pass its bound is refused.
// What a killed or ended stand-in left of its conversions is gone once it starts again, and a
// second start beside a running stand-in leaves its conversions whole. Each test starts a
// stand-in of its own with small limits.
#include "auxdata/ansi_text.h"
#include "auxdata/conversion_exchange.h"
#include "auxdata/epsg_table.h"
#include "auxdata/gzip_member.h"
#include "auxdata/service_hosts.h"
#include "core/file_system.h"
#include "core/task_manager.h"
#include "tests/auxdata/dxf_drawing.h"
#include "tests/auxdata/field_tools.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/auxdata/store_rows.h"
#include "tests/net/standin_process.h"
#include "tests/support/address_sanitizer.h"
#include "tools/drawing_expansion/drawing_expansion.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Tavrik {
namespace {

struct Reply {
    int http = 0;
    nlohmann::json body;
};

class ConversionLimits : public test::ImportFixture {
protected:
    // `more`: further options (the converter's limits, say).
    void Start(const std::string& exchanges, const std::string& bytes, const std::string& idleMs,
               const std::vector<std::string>& more = {}) {
        std::vector<std::string> options = {"--data", folder_.File("standin"), "--conversion-exchanges", exchanges,
                                            "--conversion-bytes", bytes, "--conversion-idle-ms", idleMs};
        options.insert(options.end(), more.begin(), more.end());
        standin_ = std::make_unique<Testing::StandinProcess>(options);
        ASSERT_TRUE(standin_->Started()) << "the stand-in did not start";
        g_conversionHost = "127.0.0.1";
        g_conversionPort = standin_->Port();
    }

    // `wait`: as long as the program waits for a conversion's answer, not the library's 5 s.
    Reply Post(const std::string& path, const httplib::Headers& headers, const std::string& body,
               std::chrono::seconds wait = std::chrono::seconds(60)) {
        httplib::Client client("127.0.0.1", standin_->Port());
        client.set_read_timeout(wait);
        const auto result = client.Post(path, headers, body, "application/octet-stream");
        if (!result) return {};
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }
    Reply Open(const std::string& file) { return Post("/files/upload", {{"file", file}, {"fileToken", ""}}, ""); }
    // A chunk of `size` bytes that are not the drawing's last.
    Reply Chunk(const std::string& token, std::size_t size) {
        const std::string bytes(size, 'x');
        const auto member = GzipMember(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return Post("/files/upload", {{"file", "plan.dxf"}, {"fileToken", token}, {"status", "0"}},
                    std::string(member.begin(), member.end()));
    }

    // A whole drawing as its one and last chunk, with the conversion's parameters.
    Reply LastChunk(const std::string& token, const std::string& drawing, std::chrono::seconds wait) {
        const auto member = GzipMember(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());
        return Post("/files/upload",
                    {{"file", "plan.dxf"}, {"fileToken", token}, {"status", "1"}, {"srcPrj", test::kLonLatWgs84},
                     {"destPrj", EpsgToProj4(kEpsgWebMercator)}, {"xOffset", "0"}, {"yOffset", "0"}},
                    std::string(member.begin(), member.end()), wait);
    }

    std::string WriteDrawing(const std::string& name, const std::string& text) {
        const std::string path = SourcePath(name + ".dxf");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::uint64_t StandinPeakKib() const { return standin_->PeakResidentKib(); }

    struct Block {
        std::string status;  // the reply's "status" field, empty without a reply
        std::string bytes;   // the block inflated
    };
    // The block of the converted store of `token` from `pos` on, asked for as the program asks.
    Block Download(const std::string& token, std::size_t pos) {
        httplib::Client client("127.0.0.1", standin_->Port());
        client.set_read_timeout(std::chrono::seconds(60));
        const auto result = client.Post(
            "/files/download", {{"file", "circles.ode"}, {"fileToken", token}, {"pos", std::to_string(pos)}}, "",
            "application/octet-stream");
        if (!result) return {};
        std::vector<std::uint8_t> inflated;
        EXPECT_TRUE(InflateMember(result->body, inflated, std::size_t{1} << 20)) << "a block is one gzip member";
        return {result->get_header_value("status"), std::string(inflated.begin(), inflated.end())};
    }

    // A drawing of two lines, small enough for one chunk and one block.
    static std::string TwoLinesDrawing() {
        const auto line = [](const char* x, const char* y) {
            return std::string("  0\nLINE\n  8\n0\n 10\n-76.5\n 20\n38.9\n 30\n0\n 11\n") + x + "\n 21\n" + y +
                   "\n 31\n0\n";
        };
        return "  0\nSECTION\n  2\nENTITIES\n" + line("-76.4", "38.95") + line("-76.45", "39.0") +
               "  0\nENDSEC\n  0\nEOF\n";
    }
    std::string Drawing(const std::string& name) {
        const std::string path = SourcePath(name + ".dxf");
        std::ofstream(path, std::ios::binary) << TwoLinesDrawing();
        return path;
    }

    // 2,500 circles near Annapolis, a store of some 2 MB: many blocks.
    static std::string CirclesDrawing() {
        return test::DxfDrawing().Entities(test::DxfCircleGrid(2500, 50, -76.55, 38.85, 0.002, 0.0005)).Text();
    }

    // One exchange through the program's client into a new empty store; the callback's text.
    std::string Convert(const std::string& drawing, const std::string& dataset, bool& success) {
        std::ofstream(StorePath(dataset), std::ios::binary | std::ios::trunc);
        ConversionRequest request{drawing, dataset, test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
        std::string text;
        int calls = 0;
        const ConversionCallback callback = [&](bool ok, const std::string& said) {
            ++calls;
            success = ok;
            text = said;
        };
        StartConversionUpload(callback, request, tasks_);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!tasks_.IsIdle() && std::chrono::steady_clock::now() < end) {
            tasks_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tasks_.Poll();
        EXPECT_EQ(calls, 1);
        return text;
    }

    // The processes the stand-in has started and not yet waited for: its converters.
    std::vector<pid_t> StandinChildren() const {
        std::vector<pid_t> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            std::ifstream stat(entry.path() / "stat");
            std::string text;
            if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) continue;
            std::istringstream fields(text.substr(text.rfind(')') + 1));
            std::string state;
            long parent = 0;
            if (fields >> state >> parent && parent == standin_->Pid())
                children.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        }
        return children;
    }

    // The token of an exchange whose drawing of two lines has been converted, its store waiting
    // for the download; empty when the conversion failed.
    std::string ConvertedTwoLines() {
        const std::string token = Open("plan.dxf").body.value("fileToken", "");
        if (token.empty()) return {};
        const Reply converted = LastChunk(token, TwoLinesDrawing(), std::chrono::seconds(60));
        return converted.body.value("status", "") == "1" ? token : "";
    }

    // The converted store the service keeps for `token`, as it lies in its folder.
    std::string ServiceStore(const std::string& token) const {
        std::ifstream kept(folder_.File("standin/conversions/" + token + ".ode"), std::ios::binary);
        return {std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    }

    // The files the service keeps of its conversions: drawings, stores and their journals.
    int ServiceFiles() const {
        int files = 0;
        std::error_code error;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder_.File("standin/conversions"), error))
            ++files;
        return files;
    }

    // The stores the service keeps.
    int ServiceStores() const {
        int stores = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.File("standin/conversions"), error))
            stores += entry.path().extension() == ".ode";
        return stores;
    }

    std::unique_ptr<Testing::StandinProcess> standin_;
    TaskManager tasks_;
};

TEST_F(ConversionLimits, NoMoreExchangesAtOnceThanTheLimit) {
    Start("2", "1000000", "600000");
    const Reply first = Open("a.dxf");
    const Reply second = Open("b.dxf");
    ASSERT_EQ(first.body.value("status", ""), "0");
    ASSERT_EQ(second.body.value("status", ""), "0");
    const Reply third = Open("c.dxf");
    EXPECT_EQ(third.http, 503);
    EXPECT_EQ(third.body.value("status", ""), "-1");
    EXPECT_FALSE(third.body.contains("fileToken"));
    // The program's client shows the service's reason.
    bool success = true;
    EXPECT_EQ(Convert(Drawing("plan"), "plan", success), AnsiText("转换服务繁忙：同时进行的转换已有2个，请稍后再试"));
    EXPECT_FALSE(success);
}

TEST_F(ConversionLimits, AChunkPastTheBytesHeldInAllIsRefusedAndEndsItsExchange) {
    Start("3", "1000000", "600000");
    const std::string a = Open("a.dxf").body.value("fileToken", "");
    const std::string b = Open("b.dxf").body.value("fileToken", "");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const Reply held = Chunk(a, 600000);
    EXPECT_EQ(held.body.value("status", ""), "0");
    EXPECT_EQ(held.body.value("size", 0), 600000);

    const Reply refused = Chunk(b, 600000);
    EXPECT_EQ(refused.http, 503);
    EXPECT_EQ(refused.body.value("status", ""), "2");
    EXPECT_EQ(refused.body.value("message", ""), "转换服务繁忙：正在上传的图纸太多，请稍后再试");
    // The refused exchange has ended; the other goes on.
    const Reply gone = Chunk(b, 10);
    EXPECT_EQ(gone.body.value("status", ""), "2");
    EXPECT_EQ(gone.body.value("size", -1), 0);
    const Reply more = Chunk(a, 300000);
    EXPECT_EQ(more.body.value("status", ""), "0");
    EXPECT_EQ(more.body.value("size", 0), 900000);
}

TEST_F(ConversionLimits, AnExchangeEndsWithItsLastBlockAndTakesItsStoreAlong) {
    Start("1", "1000000", "600000");
    const std::string drawing = Drawing("plan");
    for (const char* dataset : {"first", "second"}) {
        bool success = false;
        EXPECT_EQ(Convert(drawing, dataset, success), dataset);
        EXPECT_TRUE(success) << dataset << ": the service's one exchange is free again";
        EXPECT_GT(std::filesystem::file_size(StorePath(dataset)), 0u);
        EXPECT_EQ(ServiceStores(), 0) << "the service keeps no store once it was downloaded";
    }
}

TEST_F(ConversionLimits, AnExchangeNoRequestUsesIsDroppedAfterTheIdleTime) {
    Start("1", "1000000", "1500");
    const std::string abandoned = Open("a.dxf").body.value("fileToken", "");
    ASSERT_FALSE(abandoned.empty());
    ASSERT_EQ(Chunk(abandoned, 1000).body.value("status", ""), "0");
    // The client went away: its exchange holds the only place until the idle time has passed.
    EXPECT_EQ(Open("b.dxf").body.value("status", ""), "-1");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string next;
    while (next.empty() && std::chrono::steady_clock::now() < end) {
        next = Open("b.dxf").body.value("fileToken", "");
        if (next.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(next.empty()) << "the abandoned exchange was never dropped";
    const Reply gone = Chunk(abandoned, 10);
    EXPECT_EQ(gone.body.value("status", ""), "2");
    EXPECT_EQ(gone.body.value("size", -1), 0);
}

// Ten blocks, each inserting the one before ten times, are a billion lines in a drawing of a few
// kilobytes: the service refuses it at once, with the limit it passes, as it refuses a cut
// drawing (the program's upload fails), holds no more memory for it, and converts the next drawing.
TEST_F(ConversionLimits, ADrawingWhoseBlocksExpandWithoutBoundIsRefusedAtOnce) {
    Start("4", "100000000", "600000");
    const std::string fanOut = test::FanOutDrawing(10, 10).Text();
    ASSERT_LT(fanOut.size(), 8192u);
    const std::uint64_t peakBefore = StandinPeakKib();
    const std::string token = Open("fan.dxf").body.value("fileToken", "");
    ASSERT_FALSE(token.empty());
    // GDAL would take hours; a service that is still at it after this long has not bounded it.
    const Reply refused = LastChunk(token, fanOut, std::chrono::seconds(20));
    ASSERT_NE(refused.http, 0) << "no answer within 20 s";
    EXPECT_EQ(refused.body.value("status", ""), "2");
    const std::string message = refused.body.value("message", "");
    EXPECT_NE(message.find(std::to_string(Standin::kMaxInsertionPoints)), std::string::npos) << message;
    EXPECT_LT(StandinPeakKib() - peakBefore, 64u << 10) << "the stand-in's peak memory grew";

    bool success = true;
    EXPECT_EQ(Convert(WriteDrawing("fan", fanOut), "fan", success), AnsiText("文件上传失败！"));
    EXPECT_FALSE(success);
    EXPECT_EQ(std::filesystem::file_size(StorePath("fan")), 0u) << "nothing came back";
    EXPECT_EQ(Convert(Drawing("plan"), "plan", success), "plan");
    EXPECT_TRUE(success);
}

// Symbols of a circle and a line, three to a group, the groups inserted one by one and the
// symbols in an array: the store holds every point GDAL draws of them.
TEST_F(ConversionLimits, NestedBlocksWithinTheLimitsConvertAsGdalDrawsThem) {
    if (!test::ToolInstalled("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    Start("4", "100000000", "600000");
    test::DxfDrawing drawing;
    drawing.Block("BUOY", "20", test::DxfJoin({test::DxfCircle(0, 0), test::DxfLine(0, 0, 0, 0.002)}));
    drawing.Block("GROUP", "21", test::DxfInsertions("BUOY", 3, 0.003));
    for (int i = 0; i < 4; ++i) drawing.Entities(test::DxfInsert("GROUP", -76.5 + i * 0.01, 38.9));
    drawing.Entities(test::DxfInsert("BUOY", -76.45, 38.95, {{70, "3"}, {71, "2"}, {44, "0.003"}, {45, "0.003"}}));
    const std::string path = WriteDrawing("buoys", drawing.Text());
    bool success = false;
    ASSERT_EQ(Convert(path, "buoys", success), "buoys");
    ASSERT_TRUE(success);
    const test::StoredLayer stored = test::ReadStore(StorePath("buoys"));
    // GDAL gathers a group's symbols into a collection, whose members are rows of their own.
    ASSERT_EQ(stored.rows.size(), 18u) << "a row for each symbol";
    std::uint64_t points = 0;
    for (const test::StoredRow& row : stored.rows) points += row.points.size();
    EXPECT_EQ(points, test::OgrinfoPoints(path));
}

// A drawing whose blocks GDAL expands without bound, hidden from the measure behind a hatch whose
// count runs past its end, is ended by a limit of its converter process, each limit made small in
// turn: refused within seconds as a cut drawing is, with the limit it passed, the stand-in's own
// memory no larger and nothing of the conversion left behind; while it converts, a second
// conversion is refused as busy (the stand-in runs one at a time here); afterwards the next drawing
// converts.
struct ConverterLimitCase {
    const char* limit;
    std::vector<std::string> options;
    test::DxfDrawing drawing;
    std::string message;
    bool throughTheProgram = false;  // also uploaded as the program uploads it
};

TEST_F(ConversionLimits, ADrawingThatHidesItsBlocksFromTheMeasureIsEndedByALimitOfItsConverter) {
    if (!test::ToolInstalled("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    // GDAL finds the hidden insertions: three levels of ten are a hundred lines.
    EXPECT_EQ(test::OgrinfoPoints(WriteDrawing("hidden", test::HiddenFanOutDrawing(3, 10).Text())), 200u);
    const std::vector<ConverterLimitCase> cases = {
        // Ten thousand copies of a polyline of 160 KB.
        {"address space", {"--conversion-memory-mb", "64"}, test::HiddenFanOutDrawing(5, 10, test::DxfPolyline(10000)),
         "图纸过大：转换所需内存超过64 MB，整幅图纸未转换"},
        // A billion lines.
        {"processor time", {"--conversion-cpu-seconds", "1"}, test::HiddenFanOutDrawing(10, 10),
         "图纸转换超时：处理器时间超过1秒，整幅图纸未转换", true},
        // Room for the next drawing's converter to start and convert on a busy machine, whose
        // sanitizer build takes seconds to load GDAL there.
        {"wall time", {"--conversion-wall-seconds", "10"}, test::HiddenFanOutDrawing(10, 10),
         "图纸转换超时：10秒内未完成，整幅图纸未转换"},
    };
    const std::string plan = test::DxfDrawing().Entities(test::DxfLine(-76.5, 38.9)).Text();
    for (const ConverterLimitCase& limit : cases) {
        SCOPED_TRACE(limit.limit);
#ifdef TAVRIK_TEST_ASAN
        // AddressSanitizer reserves its heap's address space when the process starts: there the
        // limit binds only after the heap has grown by about a gigabyte.
        if (limit.options.front() == "--conversion-memory-mb") continue;
#endif
        std::vector<std::string> options = {"--conversion-processes", "1"};
        options.insert(options.end(), limit.options.begin(), limit.options.end());
        Start("4", "100000000", "600000", options);
        const std::string hidden = limit.drawing.Text();
        ASSERT_EQ(Standin::MeasureDrawingExpansion(hidden).verdict, Standin::ExpansionVerdict::kWithinLimits)
            << "the measure finds the hidden insertions";
        const std::uint64_t peakBefore = StandinPeakKib();
        const std::string token = Open("hidden.dxf").body.value("fileToken", "");
        ASSERT_FALSE(token.empty());
        Reply refused;
        std::atomic<bool> answered = false;
        std::thread upload([&] {
            refused = LastChunk(token, hidden, std::chrono::seconds(30));
            answered = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (StandinChildren().empty() && !answered && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Reply busy = LastChunk(Open("plan.dxf").body.value("fileToken", ""), plan, std::chrono::seconds(30));
        upload.join();

        ASSERT_NE(refused.http, 0) << "no answer within 30 s";
        EXPECT_EQ(refused.body.value("status", ""), "2");
        EXPECT_EQ(refused.body.value("message", ""), limit.message);
        EXPECT_EQ(busy.http, 503);
        EXPECT_EQ(busy.body.value("status", ""), "2");
        EXPECT_EQ(busy.body.value("message", ""), "转换服务繁忙：正在转换的图纸已有1个，请稍后再试");
        EXPECT_LT(StandinPeakKib() - peakBefore, 64u << 10) << "the stand-in's peak memory grew";
        EXPECT_TRUE(StandinChildren().empty()) << "a converter outlived its conversion";
        EXPECT_EQ(ServiceFiles(), 0) << "the refused conversion left files behind";

        bool success = false;
        if (limit.throughTheProgram) {
            // The program's upload fails as that of a cut drawing does.
            EXPECT_EQ(Convert(WriteDrawing("hidden", hidden), "hidden", success), AnsiText("文件上传失败！"));
            EXPECT_FALSE(success);
        }
        EXPECT_EQ(Convert(Drawing("plan"), "plan", success), "plan");
        EXPECT_TRUE(success);
    }
}

// A converted store of many blocks comes down whole with the stand-in reading about its size in
// all, each block read alone rather than the whole store once a block; six blocks asked for at
// once read six blocks.
TEST_F(ConversionLimits, EachBlockIsReadAloneFromTheStore) {
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    const std::string token = Open("circles.dxf").body.value("fileToken", "");
    ASSERT_FALSE(token.empty());
    const Reply converted = LastChunk(token, CirclesDrawing(), std::chrono::seconds(60));
    ASSERT_EQ(converted.body.value("status", ""), "1") << converted.body.dump();
    const std::string store = ServiceStore(token);
    // The service's blocks are 16 KiB.
    constexpr std::size_t kBlockBytes = 16 << 10;
    ASSERT_GT(store.size(), 64 * kBlockBytes) << "a store of many blocks";
    // Room for what a request may read besides its block.
    constexpr std::uint64_t kRequestBytes = 1024;
    ASSERT_GT(standin_->BytesRead(), 0u) << "the system does not say what a process read";

    const std::uint64_t beforeSix = standin_->BytesRead();
    std::vector<Block> six(6);
    std::vector<std::thread> requests;
    for (std::size_t i = 0; i < six.size(); ++i)
        requests.emplace_back([&, i] { six[i] = Download(token, (i + 1) * kBlockBytes); });
    for (std::thread& request : requests) request.join();
    const std::uint64_t readBySix = standin_->BytesRead() - beforeSix;
    for (std::size_t i = 0; i < six.size(); ++i) {
        EXPECT_EQ(six[i].status, "0") << i;
        EXPECT_TRUE(six[i].bytes == store.substr((i + 1) * kBlockBytes, kBlockBytes)) << "block " << i + 1;
    }
    EXPECT_LT(readBySix, six.size() * (kBlockBytes + kRequestBytes)) << "six blocks of a store of " << store.size();

    const std::uint64_t before = standin_->BytesRead();
    std::string downloaded;
    Block block;
    std::uint64_t blocks = 0;
    do {
        block = Download(token, downloaded.size());
        downloaded += block.bytes;
        ++blocks;
    } while (block.status == "0" && !block.bytes.empty());
    const std::uint64_t read = standin_->BytesRead() - before;
    EXPECT_EQ(block.status, "1");
    EXPECT_EQ(blocks, (store.size() + kBlockBytes - 1) / kBlockBytes);
    EXPECT_TRUE(downloaded == store) << "the store came down as the service keeps it";
    EXPECT_LT(read, store.size() + blocks * kRequestBytes)
        << blocks << " blocks of a store of " << store.size() << " bytes";
    EXPECT_EQ(ServiceFiles(), 0) << "the exchange ended with its last block";
}

// A drawing whose converted store would pass the bound is refused, as a drawing past the other
// limits is, with the bound in the message, and nothing of its store is kept; the program's import
// ends as for the other limits, and a drawing within the bound converts.
TEST_F(ConversionLimits, ADrawingWhoseStoreWouldPassItsBoundIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000", {"--conversion-store-mb", "1"}));
    const std::string circles = CirclesDrawing();
    const std::string token = Open("circles.dxf").body.value("fileToken", "");
    ASSERT_FALSE(token.empty());
    const Reply refused = LastChunk(token, circles, std::chrono::seconds(60));
    EXPECT_EQ(refused.body.value("status", ""), "2");
    EXPECT_EQ(refused.body.value("message", ""), "图纸过大：转换后的数据集超过1 MB，整幅图纸未转换");
    EXPECT_EQ(ServiceFiles(), 0) << "the refused conversion left files behind";
    EXPECT_TRUE(StandinChildren().empty()) << "a converter outlived its conversion";

    bool success = true;
    EXPECT_EQ(Convert(WriteDrawing("circles", circles), "circles", success), AnsiText("文件上传失败！"));
    EXPECT_FALSE(success);
    EXPECT_EQ(std::filesystem::file_size(StorePath("circles")), 0u) << "nothing came back";
    EXPECT_EQ(Convert(Drawing("plan"), "plan", success), "plan");
    EXPECT_TRUE(success);
}

// Whether a process has ended: gone, or a zombie that its new parent has not yet waited for.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t end = text.rfind(") ");
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

// A stand-in killed while it converts leaves the drawing and what its converter wrote; its
// converter ends with it, and the next start of a stand-in on the same data folder clears them
// (exchanges live in memory only: nothing there can be taken up again) and converts anew.
TEST_F(ConversionLimits, WhatAKilledStandinLeftOfItsConversionsIsClearedAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    const std::string token = Open("hidden.dxf").body.value("fileToken", "");
    ASSERT_FALSE(token.empty());
    // A billion lines hidden from the measure keep the converter busy until a limit ends it.
    std::thread upload([&] { LastChunk(token, test::HiddenFanOutDrawing(10, 10).Text(), std::chrono::seconds(60)); });
    std::vector<pid_t> converters;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (converters.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        converters = StandinChildren();
    }
    ASSERT_EQ(converters.size(), 1u) << "no converter started";
    standin_->Kill();
    upload.join();
    EXPECT_GT(ServiceFiles(), 0) << "the killed stand-in left its drawing";

    // Left to its own limits, the converter would write on for up to its processor time.
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Ended(converters.front()) && std::chrono::steady_clock::now() < ending)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Ended(converters.front())) << "the converter outlived its stand-in";

    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    EXPECT_EQ(ServiceFiles(), 0) << "what the killed run left is still there";
    bool success = false;
    EXPECT_EQ(Convert(Drawing("plan"), "plan", success), "plan");
    EXPECT_TRUE(success);
}

// A second start on the data folder a stand-in is using leaves its conversion whole: one on the
// same port (the run command started again) fails, and one beside it on a port of its own clears
// nothing either. The converted store still comes down to its end.
TEST_F(ConversionLimits, ASecondStartLeavesTheRunningStandinsConversion) {
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    const std::string token = ConvertedTwoLines();
    ASSERT_FALSE(token.empty()) << "the drawing was not converted";
    const std::string store = ServiceStore(token);
    ASSERT_FALSE(store.empty());

    const Testing::StandinProcess again({"--port", std::to_string(standin_->Port()), "--data", folder_.File("standin")});
    EXPECT_FALSE(again.Started()) << "a second stand-in listens on the first one's port";
    const Testing::StandinProcess beside({"--data", folder_.File("standin")});
    ASSERT_TRUE(beside.Started()) << "the stand-in beside it did not start";

    std::string downloaded;
    Block block;
    do {
        block = Download(token, downloaded.size());
        downloaded += block.bytes;
    } while (block.status == "0" && !block.bytes.empty());
    EXPECT_EQ(block.status, "1") << "the store does not come down to its end";
    EXPECT_TRUE(downloaded == store) << "the running conversion's store was changed or removed";
}

// What a stand-in that ended left of an exchange never downloaded goes at the next start, when no
// other stand-in uses the folder.
TEST_F(ConversionLimits, WhatAStandinLeftGoesOnceNoOtherUsesTheFolder) {
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    ASSERT_FALSE(ConvertedTwoLines().empty()) << "the drawing was not converted";
    standin_.reset();
    ASSERT_EQ(ServiceStores(), 1);
    ASSERT_NO_FATAL_FAILURE(Start("4", "100000000", "600000"));
    EXPECT_EQ(ServiceFiles(), 0) << "what the ended stand-in left is still there";
}

}  // namespace
}  // namespace Tavrik
