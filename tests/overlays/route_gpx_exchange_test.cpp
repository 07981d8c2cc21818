// Routes through GPX files: the export of one route, the file names of a multi-route export, and
// the import with its duplicates, legs and everything it has to report.
#include "store_fixture.h"

#include "command_runner.h"
#include "core/code_page.h"
#include "overlays/gpx/node.h"
#include "overlays/route_gpx_export.h"
#include "overlays/route_gpx_import.h"
#include "overlays/route_legs.h"
#include "store/chart_library.h"

#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

namespace Tavrik::test {
namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) { return FromUtf8(path.string()); }

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

IntPoint Fixed(double longitude, double latitude)
{
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
    return {static_cast<std::int32_t>(std::lround(x * 100)), static_cast<std::int32_t>(std::lround(y * 100))};
}

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"t\">" +
           body + "</gpx>\n";
}

DuplicateQuestion Answer(DuplicateAction action, std::vector<std::string>* asked = nullptr)
{
    return [=](const std::string& name) {
        if (asked != nullptr) asked->push_back(name);
        return action;
    };
}

class RouteGpxExchangeTest : public OverlayStoreTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(gpx::g_gpxNodes.empty()) << "an import or export left nodes behind";
        OverlayStoreTest::TearDown();
    }
    RouteImportResult Import(const std::string& text, const DuplicateQuestion& ask = Answer(DuplicateAction::kOverwrite))
    {
        const fs::path file = folder_.Path() / "in.gpx";
        WriteFile(file, text);
        return ImportRoutesFromGpx(Wide(file), ask);
    }
    const RouteRecord& Route(const std::string& name)
    {
        std::u16string key = FromUtf8(name);
        const std::int32_t id = FindRouteByName(key);
        for (const auto& route : g_routeRecords.records)
            if (route->id == id) return *route;
        ADD_FAILURE() << "no route " << name;
        static const RouteRecord none;
        return none;
    }
};

TEST_F(RouteGpxExchangeTest, AnExportedRouteValidatesAndComesBackWithItsLegsAndUtf8Names)
{
    const std::int32_t id = AddRoute("长江口航线");
    ASSERT_GT(id, 0);
    nlohmann::json legs = nlohmann::json::parse(R"([{"maxv":12.5,"xte":30,"tgname":"吴淞口 №1"},{"maxv":8,"xte":0}])");
    const std::vector<IntPoint> points{Fixed(121.5, 31.2), Fixed(121.61, 31.25), Fixed(121.7, 31.3)};
    ASSERT_TRUE(SaveRouteGeometry(id, points, legs));
    const fs::path file = folder_.Path() / "route.gpx";
    ASSERT_TRUE(ExportRoutesToGpx(Wide(file), Route("长江口航线")));

    const fs::path schema = fs::path(TAVRIK_SHARED_DATA) / "gpx" / "gpx-1.1.xsd";
    if (HaveTool("xmllint") && fs::exists(schema)) {
        const CommandResult check = RunCommand("xmllint --noout --schema " + Quote(schema) + " " + Quote(file));
        EXPECT_EQ(check.status, 0) << check.output;
    }
    if (HaveTool("gpsbabel")) {
        const CommandResult csv = RunCommand("gpsbabel -r -i gpx -f " + Quote(file) + " -o unicsv -F -");
        EXPECT_NE(csv.output.find("1,31.200000,121.500000,"), std::string::npos) << csv.output;
        EXPECT_NE(csv.output.find("3,31.300000,121.700000,"), std::string::npos) << csv.output;
    }

    ASSERT_TRUE(DeleteRoutes({id}));
    const RouteImportResult result = ImportRoutesFromGpx(Wide(file), Answer(DuplicateAction::kStop));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(result.routesImported, 1);
    const RouteRecord& back = Route("长江口航线");
    ASSERT_EQ(back.vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.vertices[i].x, points[i].x, 2) << i;
        EXPECT_NEAR(back.vertices[i].y, points[i].y, 2) << i;
    }
    EXPECT_EQ(back.legs, nlohmann::json::parse(
                             R"([{"maxv":12.5,"xte":30,"tgname":"吴淞口 №1"},{"maxv":8,"xte":0},{"maxv":0,"xte":0}])"));
}

TEST_F(RouteGpxExchangeTest, EveryImportedPointGetsItsOwnLegAndBadJsonIsTheDefault)
{
    const RouteImportResult result = Import(Gpx(
        "<rte><name>R</name>"
        "<rtept lat=\"30\" lon=\"120\"></rtept>"
        "<rtept lat=\"30.1\" lon=\"120.1\"><desc>{|maxv|:5,|xte|:9,|tgname|:|甲|}</desc></rtept>"
        "<rtept lat=\"30.2\" lon=\"120.2\"><desc>{|maxv|:</desc></rtept>"
        "<rtept lat=\"30.3\" lon=\"120.3\"><desc>[1,2]</desc></rtept></rte>"
        "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><desc>{\"maxv\":3,\"xte\":4}</desc></trkpt>"
        "<trkpt lat=\"1.1\" lon=\"2.1\"><desc>not json</desc></trkpt></trkseg>"
        "<trkseg><trkpt lat=\"1.2\" lon=\"2.2\"/></trkseg></trk>"));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(result.routesImported, 3);
    const nlohmann::json def = DefaultLeg();
    EXPECT_EQ(Route("R").legs, nlohmann::json({def, {{"maxv", 5}, {"xte", 9}, {"tgname", "甲"}}, def, def}));
    EXPECT_EQ(Route(" (Track Segment #1)").legs, nlohmann::json({{{"maxv", 3}, {"xte", 4}}, def}));
    EXPECT_EQ(Route(" (Track Segment #2)").legs, nlohmann::json({def}));
}

TEST_F(RouteGpxExchangeTest, PointsWithoutNumericCoordinatesAreSkippedAndReported)
{
    const RouteImportResult result = Import(Gpx(
        "<rte><name>R</name><rtept lat=\"30\" lon=\"120\"><desc>{|maxv|:1,|xte|:0}</desc></rtept>"
        "<rtept lat=\"abc\" lon=\"120.1\"><desc>{|maxv|:2,|xte|:0}</desc></rtept>"
        "<rtept lat=\"30.2\" lon=\"\"/><rtept lat=\"30.3\" lon=\"120.3\"><desc>{|maxv|:4,|xte|:0}</desc></rtept></rte>"));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(result.pointsSkipped, 2);
    EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8), "[in.gpx]2个航点的坐标不是数字，已跳过！");
    const RouteRecord& route = Route("R");
    ASSERT_EQ(route.vertices.size(), 2u);
    EXPECT_EQ(route.vertices[0], Fixed(120, 30));
    EXPECT_EQ(route.legs[1]["maxv"], 4);
}

TEST_F(RouteGpxExchangeTest, BrokenFilesAndDroppedRoutesAreFailuresWithTheirReason)
{
    const RouteImportResult broken =
        Import(Gpx("<rte><name>A</name><rtept lat=\"1\" lon=\"2\"/></rte><rte><name>B</name><rtept>"));
    EXPECT_EQ(broken.status, RouteImportStatus::kFailed);
    const std::string text = WideToUtf8(broken.message, kCodePageUtf8);
    EXPECT_EQ(text.rfind("[in.gpx]", 0), 0u) << text;
    EXPECT_NE(text.find("，位置：第"), std::string::npos) << text;
    EXPECT_NE(text.find("，已读取的2条航线未导入"), std::string::npos) << text;
    EXPECT_TRUE(g_routeRecords.records.empty());

    const RouteImportResult nameless =
        Import(Gpx("<rte><rtept lat=\"1\" lon=\"2\"/></rte><rte><name>C</name></rte>"));
    EXPECT_EQ(nameless.status, RouteImportStatus::kDone);
    EXPECT_EQ(nameless.routesImported, 1);
    EXPECT_EQ(nameless.routesDropped, 1);
    EXPECT_EQ(WideToUtf8(nameless.message, kCodePageUtf8), "[in.gpx]1条航线保存失败！");

    const RouteImportResult waypointsOnly = Import(Gpx("<wpt lat=\"1\" lon=\"2\"/>"));
    EXPECT_EQ(waypointsOnly.status, RouteImportStatus::kFailed);
    EXPECT_EQ(WideToUtf8(waypointsOnly.message, kCodePageUtf8), "[in.gpx]没有发现航线数据！");
}

TEST_F(RouteGpxExchangeTest, DuplicatesAreAskedAboutAndSkippedOrStopped)
{
    const std::string twice = Gpx("<rte><name>Same</name><rtept lat=\"1\" lon=\"2\"/></rte>"
                                  "<rte><name>SAME</name><rtept lat=\"3\" lon=\"4\"/><rtept lat=\"5\" lon=\"6\"/></rte>"
                                  "<rte><name>Other</name></rte>");
    std::vector<std::string> asked;
    const RouteImportResult skipped = Import(twice, Answer(DuplicateAction::kSkip, &asked));
    EXPECT_EQ(asked, std::vector<std::string>{"SAME"});
    EXPECT_EQ(skipped.routesImported, 2);
    EXPECT_EQ(Route("same").vertices.size(), 1u);

    const RouteImportResult stopped = Import(twice, Answer(DuplicateAction::kStop));
    EXPECT_EQ(stopped.status, RouteImportStatus::kStopped);
    EXPECT_EQ(stopped.routesImported, 0);

    const RouteImportResult overwritten = Import(twice, Answer(DuplicateAction::kOverwrite));
    EXPECT_EQ(overwritten.routesImported, 3);
    EXPECT_EQ(Route("same").vertices.size(), 2u);
    EXPECT_EQ(g_routeRecords.records.size(), 2u);
}

TEST(RouteExportFileNameTest, NamesStayOneFileInsideTheFolder)
{
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"长江口航线", "长江口航线"},
        {"a/b\\c", "a_b_c"},
        {"..", "__"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"/abs", "_abs"},
        {"tab\there\x01\x7f", "tab_here__"},
        {"<>:\"|?*", "_______"},
        {".hidden", "_hidden"},
        {"route. ", "route__"},
        {"", "_"},
    };
    const fs::path folder = "/exports";
    for (const auto& c : cases) {
        EXPECT_EQ(RouteExportFileName(c.name), c.file) << c.name;
        const fs::path path = RouteExportPath(folder, c.name);
        EXPECT_EQ(path.parent_path(), folder) << c.name;
        EXPECT_EQ(path.filename().string(), c.file + ".gpx") << c.name;
    }
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "航";  // 300 bytes
    const std::string cut = RouteExportFileName(longName);
    EXPECT_LE(cut.size() + 4, 255u);
    EXPECT_EQ(cut.size() % 3, 0u) << "cut inside a character";
}

TEST_F(RouteGpxExchangeTest, AWriteErrorIsReportedAndLeavesNoFile)
{
    RouteRecord route;
    route.name = "long";
    for (int i = 0; i < 2000; ++i) route.vertices.push_back(Fixed(120 + i * 0.001, 30));
    const fs::path file = folder_.Path() / "full.gpx";
    // A file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = ExportRoutesToGpx(Wide(file), route);
        _exit(!written && !fs::exists(file) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export claimed success or left a partial file";
}

}  // namespace
}  // namespace Tavrik::test
