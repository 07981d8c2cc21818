// The AutoCAD conversion exchange against the stand-in's DXF service: drawings made by ogr2ogr
// from the shared shapefiles come back as stores with the shapefiles' features; chunking (seen on
// the wire through a proxy), block assembly, resumption and every fault end the exchange with
// exactly one callback; a drawing cut short, or with a latitude beyond a pole, is refused whole as
// an upload that failed; a store the service cannot read ends the download as failed, and one that
// a kill cut off on the program's side goes at the next start.
#include "auxdata/ansi_text.h"
#include "auxdata/conversion_exchange.h"
#include "auxdata/conversion_store.h"
#include "auxdata/dataset_name.h"
#include "auxdata/epsg_table.h"
#include "auxdata/gzip_member.h"
#include "auxdata/service_hosts.h"
#include "auxdata/shape_import.h"
#include "cloud/interrupted_import.h"
#include "core/file_system.h"
#include "tests/auxdata/dxf_drawing.h"
#include "tests/auxdata/field_tools.h"
#include "tests/auxdata/recording_proxy.h"
#include "tests/auxdata/standin_fixture.h"
#include "tests/auxdata/store_rows.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace Tavrik {
namespace {

const std::string kSynthetic = std::string(TAVRIK_SHARED_DATA) + "/shp/shapefilecpp_synthetic/";
const std::string kWorld = std::string(TAVRIK_SHARED_DATA) + "/shp/tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2.shp";

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ConversionRequestTexts, FileNamesAndOffsets) {
    EXPECT_EQ(PathFileName("C:\\drawings\\harbour.dwg"), "harbour.dwg");
    EXPECT_EQ(PathFileName("/home/a/b.dxf"), "b.dxf");
    EXPECT_EQ(PathFileName("D:plan.dxf"), "plan.dxf");
    EXPECT_EQ(PathFileName("plan.dxf"), "plan.dxf");
    EXPECT_EQ(DefaultDoubleText(0.0), "0");
    EXPECT_EQ(DefaultDoubleText(-1.5), "-1.5");
    EXPECT_EQ(DefaultDoubleText(123456.7), "123457");
    EXPECT_EQ(DefaultDoubleText(1e7), "1e+07");
}

class ConversionExchange : public test::StandinFixture {
protected:
    struct Outcome {
        int calls = 0;
        bool success = false;
        std::string text;
    };

    void SetUp() override {
        test::StandinFixture::SetUp();
        if (HasFatalFailure()) return;
        if (!FileExists(kSynthetic)) GTEST_SKIP() << "shared shapefiles missing in " << kSynthetic;
        if (!test::ToolInstalled("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    }

    // A DXF drawing of a shapefile, made by GDAL.
    std::string Drawing(const std::string& shapefile, const std::string& name) {
        const std::string path = SourcePath(name + ".dxf");
        test::CommandOutput("ogr2ogr -f DXF '" + path + "' '" + shapefile + "' 2>/dev/null");
        EXPECT_TRUE(FileExists(path)) << shapefile;
        return path;
    }

    // A drawing of nothing but the entities given as DXF text.
    std::string EntitiesDrawing(const std::string& name, const std::string& entities) {
        const std::string path = SourcePath(name + ".dxf");
        std::ofstream(path, std::ios::binary) << "  0\nSECTION\n  2\nENTITIES\n" << entities << "  0\nENDSEC\n  0\nEOF\n";
        return path;
    }

    // Runs one exchange into a new empty store, as the import dialog does; the offsets in metres.
    Outcome Convert(const std::string& drawing, const std::string& dataset, double xOffset = 0.0,
                    double yOffset = 0.0) {
        std::ofstream(StorePath(dataset), std::ios::binary | std::ios::trunc);
        request_ = ConversionRequest{drawing, dataset, test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), xOffset,
                                     yOffset};
        Outcome outcome;
        callback_ = [&outcome](bool success, const std::string& text) {
            ++outcome.calls;
            outcome.success = success;
            outcome.text = text;
        };
        StartConversionUpload(callback_, request_, tasks_);
        RunTasks();
        return outcome;
    }

    // The stores the service keeps.
    int ServiceStores() const {
        int stores = 0;
        std::error_code none;
        for (const auto& entry : std::filesystem::directory_iterator(StandinData().File("standin/conversions"), none))
            stores += entry.path().extension() == ".ode";
        return stores;
    }

    ConversionRequest request_;
    ConversionCallback callback_;
};

TEST_F(ConversionExchange, DrawingsComeBackWithTheShapefilesFeatures) {
    for (const char* name : {"points", "line", "multipolygons"}) {
        SCOPED_TRACE(name);
        const std::string shapefile = kSynthetic + name + ".shp";
        const int kept = ServiceStores();
        const Outcome outcome = Convert(Drawing(shapefile, name), std::string("cad_") + name);
        ASSERT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.success) << outcome.text;
        EXPECT_EQ(outcome.text, std::string("cad_") + name);
        EXPECT_LE(ServiceStores(), kept) << "the service keeps no store once it came down";

        std::string message;
        ASSERT_TRUE(CExchanger().ImportShapefile(shapefile, std::string("shp_") + name, test::kLonLatWgs84, false, true,
                                                 message));
        const auto converted = test::ReadStore(StorePath(outcome.text));
        const auto imported = test::ReadStore(StorePath(std::string("shp_") + name));
        EXPECT_EQ(converted.type, imported.type);
        EXPECT_EQ(converted.fieldNames, (std::vector<std::string>{"Layer"}));
        ASSERT_EQ(converted.rows.size(), imported.rows.size());
        for (std::size_t r = 0; r < imported.rows.size(); ++r) {
            ASSERT_EQ(converted.rows[r].points.size(), imported.rows[r].points.size()) << r;
            EXPECT_EQ(converted.rows[r].partSizes, imported.rows[r].partSizes) << r;
            for (std::size_t i = 0; i < imported.rows[r].points.size(); ++i) {
                EXPECT_NEAR(converted.rows[r].points[i].x, imported.rows[r].points[i].x, 1) << r << "/" << i;
                EXPECT_NEAR(converted.rows[r].points[i].y, imported.rows[r].points[i].y, 1) << r << "/" << i;
            }
        }
    }
}

// The offsets the program sends reach the conversion whole: every point moves by them exactly.
TEST_F(ConversionExchange, TheOffsetsMoveEveryPoint) {
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    const Outcome plain = Convert(drawing, "plain");
    const Outcome moved = Convert(drawing, "moved", 1234.56, -98.76);
    ASSERT_TRUE(plain.success) << plain.text;
    ASSERT_TRUE(moved.success) << moved.text;
    const auto before = test::ReadStore(StorePath("plain"));
    const auto after = test::ReadStore(StorePath("moved"));
    ASSERT_EQ(after.rows.size(), before.rows.size());
    ASSERT_FALSE(before.rows.empty());
    for (std::size_t r = 0; r < before.rows.size(); ++r) {
        ASSERT_EQ(after.rows[r].points.size(), before.rows[r].points.size()) << r;
        for (std::size_t i = 0; i < before.rows[r].points.size(); ++i) {
            // Centimetres, each value rounded on its own.
            EXPECT_NEAR(after.rows[r].points[i].x - before.rows[r].points[i].x, 123456, 1) << r << "/" << i;
            EXPECT_NEAR(after.rows[r].points[i].y - before.rows[r].points[i].y, -9876, 1) << r << "/" << i;
        }
    }
}

TEST_F(ConversionExchange, ADrawingOfWholeChunksEndsWithAnEmptyLastChunk) {
    if (!FileExists(kWorld)) GTEST_SKIP() << "world borders missing";
    const std::string drawing = Drawing(kWorld, "world");
    // Padded after its end marker to exactly two chunks: the third request carries no bytes.
    const auto size = std::filesystem::file_size(drawing);
    ASSERT_LT(size, 2u * kConversionChunkBytes);
    std::ofstream(drawing, std::ios::binary | std::ios::app) << std::string(2 * kConversionChunkBytes - size, '\n');
    test::RecordingProxy proxy(Standin().Port());
    ASSERT_GT(proxy.Port(), 0);
    g_conversionPort = static_cast<std::uint16_t>(proxy.Port());
    const Outcome outcome = Convert(drawing, "world");
    g_conversionPort = Standin().Port();
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.success) << outcome.text;
    const std::string store = ReadBytes(StorePath("world"));
    EXPECT_GT(store.size(), 100000u) << "many blocks";
    // A drawing holds each polygon of the 246 countries as an entity of its own.
    EXPECT_EQ(test::ReadStore(StorePath("world")).rows.size(), 3697u);

    // On the wire: the opening without a token, then two whole chunks and an empty last one that
    // alone says "1" and carries the conversion's parameters.
    const std::vector<test::RecordingProxy::Request> uploads = proxy.Requests("/files/upload");
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_EQ(uploads[0].Header("fileToken"), "");
    EXPECT_EQ(uploads[0].Header("file"), "world.dxf");
    EXPECT_TRUE(uploads[0].body.empty());
    const std::size_t inflatedSizes[] = {kConversionChunkBytes, kConversionChunkBytes, 0};
    for (std::size_t chunk = 0; chunk < 3; ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        const test::RecordingProxy::Request& request = uploads[chunk + 1];
        const bool last = chunk == 2;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(InflateMember(request.body, bytes, 2 * kConversionChunkBytes)) << "one whole gzip member";
        EXPECT_EQ(bytes.size(), inflatedSizes[chunk]);
        EXPECT_FALSE(request.body.empty()) << "even an empty chunk is a gzip member";
        EXPECT_EQ(request.Header("status"), last ? "1" : "0");
        EXPECT_EQ(request.Header("fileToken"), uploads[1].Header("fileToken"));
        EXPECT_FALSE(request.Header("fileToken").empty());
        for (const char* field : {"srcPrj", "destPrj", "xOffset", "yOffset"}) {
            bool present = false;
            request.Header(field, &present);
            EXPECT_EQ(present, last) << field;
        }
        if (last) {
            EXPECT_EQ(request.Header("srcPrj"), test::kLonLatWgs84);
            EXPECT_EQ(request.Header("destPrj"), EpsgToProj4(kEpsgWebMercator));
            EXPECT_EQ(request.Header("xOffset"), "0");
            EXPECT_EQ(request.Header("yOffset"), "0");
        }
    }
    // Each block asks from the size the local store had reached.
    const std::vector<test::RecordingProxy::Request> blocks = proxy.Requests("/files/download");
    ASSERT_GT(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Header("pos"), "0");
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GT(std::stoll(blocks[i].Header("pos")), std::stoll(blocks[i - 1].Header("pos"))) << i;
    EXPECT_LT(std::stoull(blocks.back().Header("pos")), store.size());
    // The store is the blocks as the service sent them, one after another.
    std::string assembled;
    for (const test::RecordingProxy::Request& block : blocks) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(InflateMember(block.replyBody, bytes, kConversionChunkBytes));
        assembled.append(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(store, assembled);
}

TEST_F(ConversionExchange, ALostChunkIsSentAgain) {
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    ArmFault("/files/upload", "lose", 1, kMaxUploadStalls);
    const Outcome outcome = Convert(drawing, "resumed");
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.success) << outcome.text;
    EXPECT_EQ(test::ReadStore(StorePath("resumed")).rows.size(), 10u);
}

TEST_F(ConversionExchange, EveryFaultEndsWithOneCallbackAndItsMessage) {
    struct Case {
        const char* path;
        const char* fault;
        int after;
        int times;
        const char* message;
        bool twoChunks;  // the fault needs a chunk reply that is not the last
    };
    const Case cases[] = {
        {"/files/upload", "drop", 0, 1, "转换服务无反应！", false},
        {"/files/upload", "truncate", 0, 1, "转换服务无反应！", false},
        {"/files/upload", "not-json", 0, 1, "转换服务无反应！", false},
        {"/files/upload", "status:7", 0, 1, "转换服务无反应！", false},
        {"/files/upload", "refuse", 0, 1, "转换服务繁忙，请稍后再试", false},
        {"/files/upload", "max-size:10", 0, 1, "上传文件不能大于10M", true},
        {"/files/upload", "drop", 1, 1, "文件上传失败！", false},
        {"/files/upload", "not-json", 1, 1, "文件上传失败！", false},
        {"/files/upload", "status:9", 1, 1, "文件上传失败！", false},
        {"/files/upload", "size:-1", 1, 1, "文件上传失败！", true},
        {"/files/upload", "size:99999999", 1, 1, "文件上传失败！", true},
        {"/files/upload", "lose", 1, kMaxUploadStalls + 1, "文件上传失败！", false},
        {"/files/download", "status:-1", 0, 1, "文件大小不匹配", false},
        {"/files/download", "status:7", 0, 1, "下载转换后的数据文件失败！", false},
        {"/files/download", "no-status", 0, 1, "下载转换后的数据文件失败！", false},
        {"/files/download", "bad-gzip", 0, 1, "下载转换后的数据文件失败！", false},
        {"/files/download", "drop", 1, 1, "下载转换后的数据文件失败！", false},
        {"/files/download", "truncate", 1, 1, "下载转换后的数据文件失败！", false},
    };
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    const std::string large = FileExists(kWorld) ? Drawing(kWorld, "world") : drawing;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.fault + " after " + std::to_string(c.after));
        if (c.twoChunks && large == drawing) continue;
        ArmFault(c.path, c.fault, c.after, c.times);
        const Outcome outcome = Convert(c.twoChunks ? large : drawing, "fault" + std::to_string(index++));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.text, AnsiText(c.message));
    }
}

TEST_F(ConversionExchange, DrawingsThatCannotBeReadAreRefused) {
    const std::string dxf = Drawing(kSynthetic + "line.shp", "line");
    const std::string dwg = SourcePath("harbour.dwg");
    std::filesystem::copy_file(dxf, dwg);
    Outcome outcome = Convert(dwg, "dwg");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.text, AnsiText("不支持DWG图纸：转换服务没有DWG读取器"));

    outcome = Convert(SourcePath("missing.dxf"), "missing");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.text, AnsiText("文件上传失败！"));

    // A drawing the service cannot read ends the upload with a failed chunk: the upload failed,
    // whatever else the service's reply holds.
    std::ofstream(SourcePath("garbage.dxf")) << "not a drawing";
    outcome = Convert(SourcePath("garbage.dxf"), "garbage");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.text, AnsiText("文件上传失败！"));
}

// A coordinate that is no finite number would be clamped into a spike to the world's edge or left
// out without a word: the service refuses the drawing whole, and the upload ends as failed.
TEST_F(ConversionExchange, CoordinatesThatAreNoFiniteNumberRefuseTheDrawing) {
    const auto line = [](const std::string& x, const std::string& y) {
        return "  0\nLINE\n  8\n0\n 10\n-76.5\n 20\n38.9\n 30\n0\n 11\n" + x + "\n 21\n" + y + "\n 31\n0\n";
    };
    const struct {
        const char* name;
        const char* x;
        const char* y;
    } cases[] = {
        {"east", "inf", "38.95"},
        {"blank", "-76.4", "nan"},
        {"beyond", "-1e999", "38.95"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Convert(EntitiesDrawing(c.name, line("-76.4", "38.95") + line(c.x, c.y)), c.name);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.text, AnsiText("文件上传失败！"));
        EXPECT_EQ(std::filesystem::file_size(StorePath(c.name)), 0u) << "nothing came back";
    }
}

// A latitude beyond a pole names no place; clamped, it would come back at the world's edge as if
// it lay there, and left out, the program would not hear of it: the service refuses the drawing
// whole, naming the point, as it refuses one whose coordinates are not degrees. Latitudes up to
// the pole are clamped to the edge as before.
TEST_F(ConversionExchange, LatitudesBeyondThePolesRefuseTheDrawing) {
    const auto point = [](const std::string& x, const std::string& y) {
        return "  0\nPOINT\n  8\n0\n 10\n" + x + "\n 20\n" + y + "\n 30\n0\n";
    };
    const struct {
        const char* name;
        const char* latitude;
        const char* refusal;  // the service's message; none when the drawing converts
    } cases[] = {
        {"north", "95", "图纸的坐标(10, 95)的纬度超出±90°，不是地球上的位置，整幅图纸未转换"},
        {"south", "-91", "图纸的坐标(10, -91)的纬度超出±90°，不是地球上的位置，整幅图纸未转换"},
        {"half_turn", "180", "图纸的坐标(10, 180)的纬度超出±90°，不是地球上的位置，整幅图纸未转换"},
        {"beyond_edge", "85.5", nullptr},
        {"pole", "90", nullptr},
    };
    test::RecordingProxy proxy(Standin().Port());
    ASSERT_GT(proxy.Port(), 0);
    g_conversionPort = static_cast<std::uint16_t>(proxy.Port());
    struct PortBack {
        ~PortBack() { g_conversionPort = Standin().Port(); }
    } back;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Convert(EntitiesDrawing(c.name, point("-76.4", "38.95") + point("10", c.latitude)), c.name);
        EXPECT_EQ(outcome.calls, 1);
        const nlohmann::json reply = nlohmann::json::parse(proxy.Requests("/files/upload").back().replyBody, nullptr, false);
        if (c.refusal) {
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.text, AnsiText("文件上传失败！"));
            EXPECT_EQ(reply.value("message", ""), c.refusal);
            EXPECT_EQ(std::filesystem::file_size(StorePath(c.name)), 0u) << "nothing came back";
            continue;
        }
        ASSERT_TRUE(outcome.success) << outcome.text;
        const auto layer = test::ReadStore(StorePath(c.name));
        ASSERT_EQ(layer.rows.size(), 2u);
        EXPECT_EQ(layer.rows[1].points[0].y, 2008014356) << "the edge of the square world";
    }
    // The shared polygons hold a circle drawn around a point 1° short of the north pole.
    const Outcome polygons = Convert(Drawing(kSynthetic + "polygons.shp", "polygons"), "polygons");
    EXPECT_FALSE(polygons.success);
    const std::string message =
        nlohmann::json::parse(proxy.Requests("/files/upload").back().replyBody, nullptr, false).value("message", "");
    EXPECT_NE(message.find("的纬度超出±90°"), std::string::npos) << message;
}

// The service's converted store gone when the program asks for a block (removed by hand, say), or
// something that cannot be read in its place: the reply's status is the failed one, not a block
// or a size that does not match, and the program's import ends with its message, nothing
// appended to the local store.
TEST_F(ConversionExchange, AStoreTheServiceCannotReadEndsTheDownloadAsFailed) {
    namespace fs = std::filesystem;
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    const struct {
        const char* name;
        void (*spoil)(const fs::path& store);
    } cases[] = {
        {"removed", [](const fs::path& store) { fs::remove(store); }},
        {"folder",
         [](const fs::path& store) {
             fs::remove(store);
             fs::create_directory(store);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingProxy proxy(Standin().Port());
        ASSERT_GT(proxy.Port(), 0);
        const fs::path conversions = StandinData().File("standin/conversions");
        proxy.beforePassing = [&](const httplib::Request& request) {
            if (request.path == "/files/download")
                c.spoil(conversions / (request.get_header_value("fileToken") + ".ode"));
        };
        g_conversionPort = static_cast<std::uint16_t>(proxy.Port());
        const Outcome outcome = Convert(drawing, c.name);
        g_conversionPort = Standin().Port();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.text, AnsiText("下载转换后的数据文件失败！"));
        const std::vector<test::RecordingProxy::Request> blocks = proxy.Requests("/files/download");
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].replyStatus, "2");
        EXPECT_EQ(fs::file_size(StorePath(c.name)), 0u);
    }
}

// A program killed while a drawing's converted store comes down leaves the store cut off where
// the kill fell: its next start removes it and names the chart whose import did not finish.
TEST_F(ConversionExchange, AStoreCutOffByAKillGoesAtTheNextStart) {
    const std::string drawing = SourcePath("circles.dxf");
    std::ofstream(drawing, std::ios::binary)
        << test::DxfDrawing().Entities(test::DxfCircleGrid(2500, 50, -76.55, 38.85, 0.002, 0.0005)).Text();
    const std::string cutOff = StorePath(ConversionTempName("harbour"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ConversionRequest request{drawing, "harbour", test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
        if (!PrepareConversionStore("harbour", request).empty()) _exit(1);
        TaskManager tasks;
        bool ended = false;
        StartConversionUpload([&ended](bool, const std::string&) { ended = true; }, request, tasks);
        while (!ended) {
            tasks.Poll();
            usleep(1000);
        }
        _exit(0);
    }
    // Killed once some blocks have come, long before the last of the store's some 130.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    const auto blocksCame = [&cutOff] {
        std::error_code none;
        const auto size = std::filesystem::file_size(cutOff, none);
        return !none && size > 0;
    };
    while (!ended && !blocksCame() && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it was killed";
    ASSERT_TRUE(FileExists(cutOff));

    EXPECT_EQ(RecoverInterruptedImport(g_configDb, GetDataFolder()),
              "上次导入AutoCAD图纸“harbour”时程序被中断，导入没有完成，请重新导入。");
    EXPECT_FALSE(FileExists(cutOff));
    EXPECT_FALSE(FileExists(StorePath("harbour")));
}

// Half of a drawing reads as far as it goes: the service refuses it whole, with or without the
// end marker a careless copy might still add, the upload ends as failed and no store comes back.
TEST_F(ConversionExchange, ADrawingCutShortIsRefusedWhole) {
    if (!FileExists(kWorld)) GTEST_SKIP() << "world borders missing";
    const std::string whole = ReadBytes(Drawing(kWorld, "world"));
    const std::string half = whole.substr(0, whole.size() / 2);
    const std::pair<const char*, std::string> cases[] = {{"half", half}, {"half_with_end", half + "\n  0\nEOF\n"}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = SourcePath(std::string(name) + ".dxf");
        std::ofstream(path, std::ios::binary) << bytes;
        const Outcome outcome = Convert(path, name);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.text, AnsiText("文件上传失败！"));
        EXPECT_EQ(std::filesystem::file_size(StorePath(name)), 0u) << "nothing came back";
    }
}

// The dialog's way: the conversion fills a temporary store that becomes the chart only when the
// whole store has arrived; a refused drawing leaves nothing, and an existing chart is kept.
TEST_F(ConversionExchange, TheStoreTakesTheChartsNameOnlyWhenComplete) {
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    const auto convert = [this](const std::string& source, const std::string& chart) {
        ConversionRequest request{source, chart, test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
        EXPECT_EQ(PrepareConversionStore(chart, request), "");
        EXPECT_EQ(request.datasetName, ConversionTempName(chart));
        bool converted = false;
        const ConversionCallback callback = [&converted](bool success, const std::string&) { converted = success; };
        StartConversionUpload(callback, request, tasks_);
        RunTasks();
        return FinishConversionStore(chart, converted);
    };
    ASSERT_TRUE(convert(drawing, "harbour"));
    EXPECT_GT(std::filesystem::file_size(StorePath("harbour")), 0u);
    EXPECT_FALSE(FileExists(StorePath(ConversionTempName("harbour"))));

    const std::string kept = ReadBytes(StorePath("harbour"));
    ConversionRequest again{drawing, "harbour", test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
    EXPECT_EQ(PrepareConversionStore("harbour", again), AnsiText("已存在数据集harbour!"));
    EXPECT_EQ(ReadBytes(StorePath("harbour")), kept);
    // Names that would leave the data folder or hide the store are refused before anything is made.
    for (const char* name : {".", "../escaped", ".hidden"}) {
        ConversionRequest refused{drawing, name, test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
        EXPECT_EQ(PrepareConversionStore(name, refused), DatasetNameRefusal(name)) << name;
        EXPECT_NE(DatasetNameRefusal(name), "") << name;
    }
    EXPECT_FALSE(FileExists(StorePath(ConversionTempName("."))));

    const std::string dwg = SourcePath("plan.dwg");
    std::filesystem::copy_file(drawing, dwg);
    EXPECT_FALSE(convert(dwg, "plan"));
    EXPECT_FALSE(FileExists(StorePath("plan")));
    EXPECT_FALSE(FileExists(StorePath(ConversionTempName("plan"))));
}

// A chart may be called anything a name allows, also what an older build named its temporary
// store by: the conversion of a drawing "pier", refused or finished, leaves such a chart as it
// was, and the temporary store of any chart is a name no chart can take.
TEST_F(ConversionExchange, AConversionTouchesNoChartButItsOwn) {
    const std::string drawing = Drawing(kSynthetic + "line.shp", "line");
    const std::string userChart = StorePath("~converting~pier");
    std::ofstream(userChart, std::ios::binary) << "a chart of the user's";
    // The exchange holds the callback by reference until it completes.
    const ConversionCallback callback = [](bool, const std::string&) {};
    for (const bool success : {false, true}) {
        SCOPED_TRACE(success ? "finished" : "refused");
        ConversionRequest request{drawing, "pier", test::kLonLatWgs84, EpsgToProj4(kEpsgWebMercator), 0.0, 0.0};
        ASSERT_EQ(PrepareConversionStore("pier", request), "");
        EXPECT_EQ(ReadBytes(userChart), "a chart of the user's");
        if (success) {
            StartConversionUpload(callback, request, tasks_);
            RunTasks();
        }
        EXPECT_EQ(FinishConversionStore("pier", success), success);
        EXPECT_EQ(ReadBytes(userChart), "a chart of the user's");
    }
    EXPECT_GT(std::filesystem::file_size(StorePath("pier")), 0u);
    for (const char* chart : {"pier", "~converting~pier", "converting-pier", "渤海 2024"})
        EXPECT_NE(DatasetNameRefusal(ConversionTempName(chart)), "") << chart;
}

}  // namespace
}  // namespace Tavrik
