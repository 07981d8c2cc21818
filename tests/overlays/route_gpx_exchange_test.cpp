// Routes through GPX files: the export of one route, the file names of a multi-route export, and
// the import with its duplicates, legs and everything it has to report.
#include "store_fixture.h"
#include "route_file_support.h"

#include "command_runner.h"
#include "core/code_page.h"
#include "overlays/coordinate_text.h"
#include "overlays/gpx/node.h"
#include "overlays/gpx_import_limits.h"
#include "overlays/route_gpx_export.h"
#include "overlays/route_gpx_import.h"
#include "overlays/route_legs.h"
#include "overlays/vertex_list_gpx.h"
#include "store/chart_library.h"
#include "tests/support/address_sanitizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#if defined(TAVRIK_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

namespace Tavrik::test {
namespace {

namespace fs = std::filesystem;

// The bytes the heap has handed out and not taken back.
std::size_t HeapInUse()
{
#if defined(TAVRIK_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }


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
    EXPECT_EQ(back.legs, nlohmann::json::parse(R"([{"maxv":12.5,"xte":30,"tgname":"吴淞口 №1"},{"maxv":8,"xte":0},)"
                                               R"({"maxv":0,"tgname":"未命名","xte":0}])"));
}

// Turning-point names as a user may type or paste them, each of which a "desc" in the "|" form
// must carry back as it was: the name's own "|" (which that form reads as a double quote), with
// quotes and backslashes around it, the JSON escape of "|" typed as text, control characters,
// XML's markup, the two characters XML cannot carry at all, and characters beyond the BMP.
const std::vector<std::string> kAwkwardTurnNames = {
    "A|B \"q\"",
    "|",
    "\"|\"",
    "\\|",
    "x\\u007cy",
    "C:\\charts\\",
    "tab\there\r\nnext\x01\x1f\x7f",
    "<&>'&amp;",
    "吴淞口|北 №1",
    "\xEF\xBF\xBE\xEF\xBF\xBF",
    "\xC2\x85\xE2\x80\xA8 \xF0\x9F\x9A\xA2",
    "  blanks around  ",
    "{|maxv|:1}",
    "",
};

TEST_F(RouteGpxExchangeTest, EveryLegComesBackExactlyFromBothExports)
{
    nlohmann::json legs = nlohmann::json::array();
    std::vector<IntPoint> points;
    for (std::size_t i = 0; i < kAwkwardTurnNames.size(); ++i) {
        // As the route editor writes a leg: numbers as doubles, the name as typed.
        legs.push_back({{"maxv", 12.0}, {"tgname", kAwkwardTurnNames[i]}, {"xte", 50.0}});
        points.push_back(Fixed(121.5 + 0.01 * static_cast<double>(i), 31.2));
    }
    const std::int32_t id = AddRoute("awkward");
    ASSERT_GT(id, 0);
    nlohmann::json saved = legs;
    ASSERT_TRUE(SaveRouteGeometry(id, points, saved));
    const fs::path routeFile = folder_.Path() / "route.gpx";
    const fs::path listFile = folder_.Path() / "list.gpx";
    ASSERT_TRUE(ExportRoutesToGpx(Wide(routeFile), Route("awkward")));
    ASSERT_TRUE(ExportRouteNodesToGpx(Wide(listFile), Route("awkward")));

    const fs::path schema = fs::path(TAVRIK_SHARED_DATA) / "gpx" / "gpx-1.1.xsd";
    for (const fs::path& file : {routeFile, listFile}) {
        if (HaveTool("xmllint") && fs::exists(schema)) {
            const CommandResult check = RunCommand("xmllint --noout --schema " + Quote(schema) + " " + Quote(file));
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
    if (HaveTool("gpsbabel")) {
        // Another program reads every way point, and shows the leg in the "|" form as its description.
        const CommandResult csv = RunCommand("gpsbabel -r -i gpx -f " + Quote(routeFile) + " -o unicsv -F -");
        EXPECT_EQ(csv.status, 0) << csv.output;
        EXPECT_NE(csv.output.find(std::to_string(points.size()) + ",31.200000,"), std::string::npos) << csv.output;
        EXPECT_NE(csv.output.find("{|maxv|:12.0,|tgname|:|A\\u007cB \\|q\\||,|xte|:50.0}"), std::string::npos)
            << csv.output;
    }

    // The route imported over itself ("覆盖") has every leg as it was saved.
    std::vector<std::string> asked;
    const RouteImportResult result = ImportRoutesFromGpx(Wide(routeFile), Answer(DuplicateAction::kOverwrite, &asked));
    EXPECT_EQ(asked, std::vector<std::string>{"awkward"});
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_TRUE(result.message.empty()) << WideToUtf8(result.message, kCodePageUtf8);
    const nlohmann::json& back = Route("awkward").legs;
    ASSERT_EQ(back.size(), legs.size());
    for (std::size_t i = 0; i < legs.size(); ++i) EXPECT_EQ(back[i], legs[i]) << i << ": " << back[i].dump();

    // The route editor's vertex list, likewise.
    WorldPointList read;
    nlohmann::json readLegs;
    std::u16string message;
    ASSERT_TRUE(ImportRouteNodesFromGpx(Wide(listFile), read, readLegs, message));
    EXPECT_TRUE(message.empty()) << WideToUtf8(message, kCodePageUtf8);
    ASSERT_EQ(readLegs.size(), legs.size());
    for (std::size_t i = 0; i < legs.size(); ++i) EXPECT_EQ(readLegs[i], legs[i]) << i << ": " << readLegs[i].dump();
}

// The "lat" and "lon" texts of every point of a written file, in order.
std::vector<std::pair<std::string, std::string>> PointTexts(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    static const std::regex point(R"re(pt lat="([^"]*)" lon="([^"]*)")re");
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), point); it != std::sregex_iterator(); ++it)
        texts.emplace_back((*it)[1], (*it)[2]);
    return texts;
}

TEST_F(RouteGpxExchangeTest, RoutesWriteEightSignificantDigitsAndVertexListsEightDecimals)
{
    // Annapolis, and a point a metre or two off the equator and the prime meridian, where the
    // general form of a number would turn to an exponent.
    const std::vector<IntPoint> points{Fixed(118.60583333, 38.56583333), Fixed(0.00001, -0.00002)};
    RouteRecord route;
    route.name = "digits";
    route.vertices = points;
    const fs::path routeFile = folder_.Path() / "route.gpx";
    const fs::path listFile = folder_.Path() / "list.gpx";
    ASSERT_TRUE(ExportRoutesToGpx(Wide(routeFile), route));
    ASSERT_TRUE(ExportRouteNodesToGpx(Wide(listFile), route));
    const auto routeTexts = PointTexts(routeFile);
    const auto listTexts = PointTexts(listFile);
    ASSERT_EQ(routeTexts.size(), 2u);
    ASSERT_EQ(listTexts.size(), 2u);

    EXPECT_EQ(routeTexts[0], std::make_pair(std::string("38.565833"), std::string("118.60583")));
    const std::regex eightDecimals(R"(-?\d+\.\d{8})");
    const std::regex plainDecimal(R"(-?\d+(\.\d*[1-9])?)");
    for (std::size_t i = 0; i < points.size(); ++i) {
        double longitude = 0, latitude = 0;
        GetChartLibrary().Projection().Inverse(points[i].x / 100.0, points[i].y / 100.0, longitude, latitude);
        const struct {
            const std::string& text;
            double degrees;
        } numbers[] = {{routeTexts[i].first, latitude},
                       {routeTexts[i].second, longitude},
                       {listTexts[i].first, latitude},
                       {listTexts[i].second, longitude}};
        for (std::size_t n = 0; n < 4; ++n) {
            const std::string& text = numbers[n].text;
            const bool vertexList = n >= 2;
            EXPECT_TRUE(std::regex_match(text, vertexList ? eightDecimals : plainDecimal)) << i << " " << text;
            // Half a unit of the last digit written (and of the eighth decimal at least).
            const double magnitude = std::fabs(numbers[n].degrees);
            const double halfUnit =
                vertexList || magnitude < 1e-4 ? 5e-9 : 0.5 * std::pow(10.0, std::floor(std::log10(magnitude)) - 7);
            EXPECT_NEAR(std::strtod(text.c_str(), nullptr), numbers[n].degrees, halfUnit * 1.0001) << i << " " << text;
            if (!vertexList && std::fabs(numbers[n].degrees) >= 1) {
                // Eight significant digits: no more, and trailing zeros dropped.
                std::string digits = text;
                std::erase_if(digits, [](char c) { return c < '0' || c > '9'; });
                EXPECT_LE(digits.size(), 8u) << text;
            }
        }
    }

    const fs::path schema = fs::path(TAVRIK_SHARED_DATA) / "gpx" / "gpx-1.1.xsd";
    if (HaveTool("xmllint") && fs::exists(schema)) {
        for (const fs::path& file : {routeFile, listFile}) {
            const CommandResult check = RunCommand("xmllint --noout --schema " + Quote(schema) + " " + Quote(file));
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
    if (HaveTool("gpsbabel")) {
        const CommandResult routeCsv = RunCommand("gpsbabel -r -i gpx -f " + Quote(routeFile) + " -o unicsv -F -");
        // The route's longitude keeps 8 significant digits, the vertex list's 8 decimals.
        EXPECT_NE(routeCsv.output.find("1,38.565833,118.605830,"), std::string::npos) << routeCsv.output;
        EXPECT_NE(routeCsv.output.find("2,-0.000020,0.000010,"), std::string::npos) << routeCsv.output;
        const CommandResult listCsv = RunCommand("gpsbabel -i gpx -f " + Quote(listFile) + " -o unicsv -F -");
        EXPECT_NE(listCsv.output.find(",38.565833,118.605833"), std::string::npos) << listCsv.output;
    }
}

// A way point's leg is the JSON of its "desc" (the default leg where that is none); a way point
// without a "desc" adds no leg, except where a later one has a leg, which stays with its own way
// point. The store gives the way points left without a leg its own default. A "desc" written as
// a leg, a JSON object, that does not read as one (cut, or written before a name's own "|" was
// escaped) is counted in the message; a description that is no JSON object is no leg, and is not.
TEST_F(RouteGpxExchangeTest, LegsComeFromDescAndStayWithTheirWayPoints)
{
    const RouteImportResult result = Import(Gpx(
        "<rte><name>R</name>"
        "<rtept lat=\"30\" lon=\"120\"></rtept>"
        "<rtept lat=\"30.1\" lon=\"120.1\"><desc>{|maxv|:5,|xte|:9,|tgname|:|甲|}</desc></rtept>"
        "<rtept lat=\"30.2\" lon=\"120.2\"><desc>{|maxv|:</desc></rtept>"
        "<rtept lat=\"30.3\" lon=\"120.3\"><desc>[1,2]</desc></rtept>"
        "<rtept lat=\"30.4\" lon=\"120.4\"><desc>null</desc></rtept>"
        "<rtept lat=\"30.45\" lon=\"120.45\"><desc> {|maxv|:12,|tgname|:|A|B \\|q\\||,|xte|:50}</desc></rtept>"
        "<rtept lat=\"30.5\" lon=\"120.5\"/></rte>"
        "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><desc>{\"maxv\":3,\"xte\":4}</desc></trkpt>"
        "<trkpt lat=\"1.1\" lon=\"2.1\"><desc>not json</desc></trkpt>"
        "<trkpt lat=\"1.15\" lon=\"2.15\"><desc>{|maxv|:3}</desc></trkpt></trkseg>"
        "<trkseg><trkpt lat=\"1.2\" lon=\"2.2\"/><trkpt lat=\"1.3\" lon=\"2.3\"/></trkseg></trk>"));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8), "[in.gpx]3个航点的航段数据（限速、偏航距、转向点）无法读取，未导入！");
    EXPECT_EQ(result.routesImported, 3);
    const nlohmann::json def = DefaultLeg();
    const nlohmann::json stored = StoredDefaultLeg();
    EXPECT_EQ(Route("R").legs,
              nlohmann::json({def, {{"maxv", 5}, {"xte", 9}, {"tgname", "甲"}}, def, def, def, def, stored}));
    EXPECT_EQ(Route(" (Track Segment #1)").legs, nlohmann::json({{{"maxv", 3}, {"xte", 4}}, def, def}));
    EXPECT_EQ(Route(" (Track Segment #2)").legs, nlohmann::json({stored, stored}));
}

// A coordinate is a number, in decimal or exponent form, within the charts' world. A way point
// whose coordinate is anything else, or lies beyond ±180° or beyond the projection's ±85.08405905°
// (which would put it on the edge of the world), is left out with its leg, and the message says
// how many; a point on the limit itself is kept, and comes out of an export where it went in.
TEST_F(RouteGpxExchangeTest, WayPointsOffTheEarthAreLeftOutAndCounted)
{
    const RouteImportResult result = Import(Gpx(
        "<rte><name>R</name><rtept lat=\"30\" lon=\"120\"/><rtept lat=\"abc\" lon=\"120.1\"/>"
        "<rtept lat=\"200\" lon=\"999\"/><rtept lat=\"30.2\" lon=\"\"/><rtept lat=\"0x10\" lon=\"1e1\"/>"
        "<rtept lat=\"nan\" lon=\"-inf\"/><rtept lat=\" +30.25 \" lon=\"&#10;.5&#9;\"/><rtept lat=\"1.2.3\" lon=\"12abc\"/>"
        "<rtept lat=\"1e308\" lon=\"1\"><desc>{|maxv|:9}</desc></rtept>"
        "<rtept lat=\"88\" lon=\"-180\"><desc>{|maxv|:8}</desc></rtept>"
        "<rtept lat=\"-85.0841\" lon=\"10\"/>"
        "<rtept lat=\"3.05E1\" lon=\"1.5e-05\"/>"
        "<rtept lat=\"85.08405905\" lon=\"-180\"><desc>{|maxv|:7}</desc></rtept>"
        "</rte>"));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(result.wayPointsOffEarth, 9);
    EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8), "[in.gpx]9个航点的坐标不是数字或超出范围，未导入！");
    EXPECT_EQ(Route("R").vertices,
              (std::vector<IntPoint>{Fixed(120, 30), Fixed(0.5, 30.25), Fixed(1.5e-05, 30.5), Fixed(-180, 85.08405905)}));
    // The leg of a point left out goes with it.
    const nlohmann::json def = DefaultLeg();
    EXPECT_EQ(Route("R").legs, nlohmann::json({def, def, def, {{"maxv", 7}}}));

    // Exported, each point keeps its own latitude: none is written on the limit but the one that
    // lies there.
    const fs::path file = folder_.Path() / "out.gpx";
    ASSERT_TRUE(ExportRoutesToGpx(Wide(file), Route("R")));
    std::vector<std::string> latitudes;
    for (const auto& [latitude, longitude] : PointTexts(file)) latitudes.push_back(latitude);
    EXPECT_EQ(latitudes, (std::vector<std::string>{"30", "30.25", "30.5", "85.084059"}));
}

// The texts a GPX coordinate may be: a number the C library reads whole, in decimal or exponent
// form (as gpsbabel reads "1e1", 10), with blanks around it. No hexadecimal (the C library reads
// "0x10" as 16, gpsbabel as 0), no infinity or NaN, and nothing after the number; a number too
// large for a double is infinite, and so off the earth.
TEST(CoordinateTextTest, OnlyAWholeNumberIsACoordinate)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"38.5", 38.5},       {"-76.25", -76.25}, {"+1", 1},          {" 2.5\r\n", 2.5},  {"\t.5 ", 0.5},
        {"5.", 5},            {"007", 7},         {"-0", 0},          {"85.08405905", 85.08405905},
        {"1e1", 10},          {"1.5E-05", 1.5e-05}, {" -3.05e+1\n", -30.5}, {".5e1", 5},  {"5.E0", 5},
        {"1e400", HUGE_VAL},
        {"", {}},             {" ", {}},          {".", {}},          {"+", {}},          {"-.", {}},
        {"north", {}},        {"--1", {}},        {"+-1", {}},        {"12abc", {}},      {"0x10", {}},
        {"0x1p3", {}},        {"inf", {}},        {"-inf", {}},       {"INFINITY", {}},   {"nan", {}},
        {"-nan", {}},         {"1,5", {}},        {"1.2.3", {}},      {"1 2", {}},        {"1.5\v", {}},
        {"\v1.5", {}},        {"e5", {}},         {"1e", {}},         {"1e+", {}},        {"1e1.5", {}},
        {"1ee1", {}},         {"1e 1", {}},       {"1d1", {}},        {".e1", {}},
        {"\xef\xbc\x91\xef\xbc\x92", {}},  // "１２" in full-width digits
    };
    for (const auto& c : cases) EXPECT_EQ(CoordinateDegrees(c.text), c.value) << '"' << c.text << '"';
}

// xmllint with the GPX 1.1 schema agrees on every decimal text above that lies within ±90°: a
// file whose way point carries it validates exactly when the import takes the coordinate. The
// two part ways on the exponent form alone: xsd:decimal has none, so the schema refuses "1e1"
// and "1E-3", which the import reads as the numbers they name.
TEST(CoordinateTextTest, TheSchemaAcceptsTheSameDecimalTexts)
{
    const fs::path schema = fs::path(TAVRIK_SHARED_DATA) / "gpx" / "gpx-1.1.xsd";
    if (!HaveTool("xmllint") || !fs::exists(schema)) GTEST_SKIP() << "xmllint or gpx-1.1.xsd missing";
    TempFolder folder;
    const std::vector<std::string> texts{"38.5", "+1", " 2.5\r\n", "\t.5 ", "5.", "-0", "", ".", "+", "12abc",
                                         "0x10", "1e1", "1E-3", "inf", "nan", "1,5", "1.2.3", "1 2"};
    const std::set<std::string> exponents{"1e1", "1E-3"};
    std::string files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Blanks as character references, so that the attribute keeps them as they are.
        std::string attribute;
        for (const char c : texts[i]) attribute += c == '\t' ? "&#9;" : c == '\r' ? "&#13;" : c == '\n' ? "&#10;" : std::string(1, c);
        const fs::path file = folder.Path() / (std::to_string(i) + ".gpx");
        WriteFile(file, Gpx("<wpt lat=\"" + attribute + "\" lon=\"0\"/>"));
        files += " " + Quote(file);
    }
    const CommandResult check = RunCommand("xmllint --noout --schema " + Quote(schema) + files);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string file = (folder.Path() / (std::to_string(i) + ".gpx")).string();
        const bool valid = check.output.find(file + " validates") != std::string::npos;
        const bool taken = CoordinateDegrees(texts[i]).has_value();
        if (exponents.count(texts[i]) != 0)
            EXPECT_TRUE(!valid && taken) << '"' << texts[i] << "\"\n" << check.output;
        else
            EXPECT_EQ(valid, taken) << '"' << texts[i] << "\"\n" << check.output;
    }
}

TEST_F(RouteGpxExchangeTest, RoutesBeyondTheSizeLimitsAreRefusedWithAMessage)
{
    std::string points;
    for (std::size_t i = 0; i <= kMaxRoutePoints; ++i) points += "<trkpt lat=\"1\" lon=\"2\"/>";
    const std::string longText(kMaxGpxTextBytes + 1, 'n');
    const RouteImportResult result = Import(Gpx(
        "<rte><name>" + longText + "</name><rtept lat=\"1\" lon=\"2\"/></rte>"
        "<rte><name>leg</name><rtept lat=\"1\" lon=\"2\"><desc>" + longText + "</desc></rtept></rte>"
        "<rte><name>" + std::string(kMaxGpxTextBytes, 'n') + "</name><rtept lat=\"1\" lon=\"2\"/></rte>"
        "<trk><name>track</name><trkseg>" + points + "</trkseg></trk>"));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(result.routesImported, 1);
    EXPECT_EQ(result.routesTooLarge, 3);
    EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8),
              "[in.gpx]3条航线过大（航点多于" + std::to_string(kMaxRoutePoints) + "个或文字长于" +
                  std::to_string(kMaxGpxTextBytes) + "字节），未导入！");
    ASSERT_EQ(g_routeRecords.records.size(), 1u);
    EXPECT_EQ(g_routeRecords.records[0]->vertices.size(), 1u);
}

TEST_F(RouteGpxExchangeTest, BrokenFilesAndFilesWithoutRoutesAreFailuresWithTheirReason)
{
    const RouteImportResult broken =
        Import(Gpx("<rte><name>A</name><rtept lat=\"1\" lon=\"2\"/></rte><rte><name>B</name><rtept>"));
    EXPECT_EQ(broken.status, RouteImportStatus::kFailed);
    const std::string text = WideToUtf8(broken.message, kCodePageUtf8);
    EXPECT_EQ(text.rfind("[in.gpx]", 0), 0u) << text;
    EXPECT_NE(text.find("，位置：第"), std::string::npos) << text;
    EXPECT_NE(text.find("，已读取的2条航线未导入"), std::string::npos) << text;
    EXPECT_TRUE(g_routeRecords.records.empty());


    // The way points that stand alone are not imported, and the message says how many.
    const RouteImportResult waypointsOnly = Import(Gpx("<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/>"));
    EXPECT_EQ(waypointsOnly.status, RouteImportStatus::kFailed);
    EXPECT_EQ(WideToUtf8(waypointsOnly.message, kCodePageUtf8),
              "[in.gpx]没有发现航线数据！2个独立航点不属于任何航线，未导入！");
    const RouteImportResult nothing = Import(Gpx(""));
    EXPECT_EQ(WideToUtf8(nothing.message, kCodePageUtf8), "[in.gpx]没有发现航线数据！");

    // Well-formed XML of another kind: the parser met no error, yet the file holds no GPX.
    const RouteImportResult kml = Import("<?xml version=\"1.0\"?>\n<kml><Document/></kml>\n");
    EXPECT_EQ(kml.status, RouteImportStatus::kFailed);
    EXPECT_EQ(WideToUtf8(kml.message, kCodePageUtf8), "[in.gpx]没有发现GPX数据（文件中没有gpx元素）！");
    EXPECT_TRUE(g_routeRecords.records.empty());
}

// GPX does not ask a route for a name: one without is stored under the file's name and its
// number among the file's routes rather than lost. What the GPX model does not know is reported
// on the standard error stream, one line each, in a point or path read or not.
TEST_F(RouteGpxExchangeTest, RoutesWithoutANameAreStoredUnderTheFilesNameAndNumber)
{
    testing::internal::CaptureStderr();
    const RouteImportResult one = Import(Gpx("<rte><rtept lat=\"1\" lon=\"2\"><x/></rtept><unknown/></rte>"
                                             "<rte><name>C</name><rtept lat=\"3\" lon=\"4\"/></rte>"
                                             "<wpt lat=\"1\" lon=\"2\" k=\"v\"/><metadata><y/></metadata>"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Element gpx : Unknown child node added: xmlns.\n"
              "Element rtept : Unknown child node added: x.\n"
              "Element rte : Unknown child node added: unknown.\n"
              "Element wpt : Unknown child node added: k.\n"
              "Element metadata : Unknown child node added: y.\n");
    EXPECT_EQ(one.status, RouteImportStatus::kDone);
    EXPECT_EQ(one.routesImported, 2);
    EXPECT_EQ(one.routesDropped, 0);
    EXPECT_EQ(WideToUtf8(one.message, kCodePageUtf8), "[in.gpx]1个独立航点不属于任何航线，未导入！");
    EXPECT_EQ(Route("in #1").vertices, std::vector<IntPoint>{Fixed(2, 1)});
    EXPECT_EQ(Route("C").vertices, std::vector<IntPoint>{Fixed(4, 3)});

    const RouteImportResult two = Import(Gpx("<rte><name>D</name></rte><rte/><rte><rtept lat=\"5\" lon=\"6\"/></rte>"));
    EXPECT_EQ(two.routesImported, 3);
    EXPECT_TRUE(two.message.empty());
    EXPECT_EQ(Route("in #3").vertices, std::vector<IntPoint>{Fixed(6, 5)});
}

// Of a way point the import reads its position and its leg, not its name; an empty track
// segment makes a route without way points; only the way points standing alone outside any
// route are counted in the message, not the details a route has no place for.
TEST_F(RouteGpxExchangeTest, OnlyTheWayPointsStandingAloneAreCountedInTheMessage)
{
    const std::int32_t lost = AddRoute("Lost");
    nlohmann::json lostLegs;
    ASSERT_TRUE(SaveRouteGeometry(lost, {Fixed(1, 1)}, lostLegs));
    std::vector<std::string> asked;
    const RouteImportResult result = Import(
        Gpx("<metadata><name>file</name></metadata><wpt lat=\"1\" lon=\"2\"><name>alone</name></wpt>"
            "<rte><name>R</name><number>3</number>"
            "<rtept lat=\"30\" lon=\"120\"><name>Buoy 1</name><time>2020-01-01T00:00:00Z</time><sym>Flag</sym></rtept>"
            "<rtept lat=\"30.1\" lon=\"120.1\"><name>Buoy 2</name><desc>{|maxv|:5,|xte|:9}</desc></rtept>"
            "<rtept lat=\"30.2\" lon=\"120.2\"><desc>Turn left</desc><extensions><x>1</x></extensions></rtept>"
            "<rtept lat=\"30.3\" lon=\"120.3\"><name>Gate</name><desc>Gate</desc></rtept></rte>"
            "<rte><name>Lost</name><rtept lat=\"0\" lon=\"1\"/></rte>"
            "<trk><name>T</name><trkseg/><trkseg><trkpt lat=\"1\" lon=\"2\"><name>P</name><ele>3</ele></trkpt>"
            "</trkseg></trk><wpt lat=\"3\" lon=\"4\"/>"),
        Answer(DuplicateAction::kOverwrite, &asked));
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(result.routesImported, 4);
    EXPECT_EQ(asked, std::vector<std::string>{"Lost"});
    EXPECT_EQ(Route("Lost").vertices, std::vector<IntPoint>{Fixed(1, 0)});
    EXPECT_EQ(Route("R").legs, nlohmann::json::parse(R"([{"maxv":0,"xte":0},{"maxv":5,"xte":9},{"maxv":0,"xte":0},)"
                                                     R"({"maxv":0,"xte":0}])"))
        << "no way point's name is a turning-point name";
    EXPECT_EQ(Route("T (Track Segment #2)").legs, nlohmann::json::array({StoredDefaultLeg()}));
    EXPECT_TRUE(Route("T (Track Segment #1)").vertices.empty()) << "an empty segment makes its route";
    EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8), "[in.gpx]2个独立航点不属于任何航线，未导入！");
}

// Each route is added and its way points written before the next one is looked at: when the user
// is asked about a duplicate, the routes before it stand in the store already, and a stop there
// keeps them.
TEST_F(RouteGpxExchangeTest, EachRouteIsStoredBeforeTheNextIsLookedAt)
{
    ASSERT_GT(AddRoute("B"), 0);
    std::vector<std::size_t> routesWhenAsked;
    std::vector<std::vector<IntPoint>> pointsOfAWhenAsked;
    const RouteImportResult result =
        Import(Gpx("<rte><name>A</name><rtept lat=\"1\" lon=\"2\"/></rte>"
                   "<rte><name>B</name><rtept lat=\"3\" lon=\"4\"/></rte><rte><name>C</name></rte>"),
               [&](const std::string&) {
                   routesWhenAsked.push_back(g_routeRecords.records.size());
                   pointsOfAWhenAsked.push_back(Route("A").vertices);
                   return DuplicateAction::kStop;
               });
    EXPECT_EQ(result.status, RouteImportStatus::kStopped);
    EXPECT_EQ(result.routesImported, 1);
    EXPECT_EQ(routesWhenAsked, std::vector<std::size_t>{2});
    EXPECT_EQ(pointsOfAWhenAsked, std::vector<std::vector<IntPoint>>{{Fixed(2, 1)}});
    EXPECT_EQ(Query(kRouteFileName, "SELECT group_concat(Name, ',') FROM (SELECT Name FROM \"Default\" ORDER BY OrderNumber)"),
              "B,A");
    // The store kept open for the import counts its rows when it closes.
    EXPECT_EQ(Query(kRouteFileName, "SELECT COUNT FROM TAVRIK_REGISTRY WHERE NAME = 'Default'"), "2");
}

// The import holds one route at a time, whatever the size of the file: while the user is asked
// about the last of many routes, no more memory is in use than about the size of one of them.
TEST_F(RouteGpxExchangeTest, TheImportHoldsOneRouteAtATime)
{
    constexpr int kRoutes = 24;
    constexpr int kPoints = 1500;
    std::string body;
    for (int r = 0; r < kRoutes; ++r) {
        body += "<rte><name>same</name>";
        for (int p = 0; p < kPoints; ++p) body += "<rtept lat=\"31.5\" lon=\"121.5\"/>";
        body += "</rte>";
    }
    ASSERT_GT(AddRoute("same"), 0);
    const std::string file = Gpx(body);
    const std::size_t before = HeapInUse();
    std::size_t most = 0;
    int asked = 0;
    const RouteImportResult result = Import(file, [&](const std::string&) {
        ++asked;
        most = std::max(most, HeapInUse());
        return DuplicateAction::kSkip;
    });
    EXPECT_EQ(result.status, RouteImportStatus::kDone);
    EXPECT_EQ(asked, kRoutes);
    // Held all at once, the routes' points alone would take 16 bytes each, 576 KB; one route
    // takes 24 KB.
    constexpr std::size_t kOneRouteAndRoom = 256 * 1024;
    EXPECT_LT(most - std::min(most, before), kOneRouteAndRoom) << "in use while asked: " << most << ", before: " << before;
}

// The shared samples of other programs, imported and read by the field's tools: the way points
// standing alone are counted as xmllint counts them, every route and track point gpsbabel reads
// is imported, and each imported route exports to a file that validates and that gpsbabel reads
// with as many points.
TEST_F(RouteGpxExchangeTest, TheSharedSamplesImportAsGpsbabelAndXmllintReadThem)
{
    const fs::path samples = fs::path(TAVRIK_SHARED_DATA) / "gpx";
    const fs::path schema = samples / "gpx-1.1.xsd";
    if (!fs::exists(schema)) GTEST_SKIP() << "shared GPX samples missing in " << samples;
    if (!HaveTool("gpsbabel") || !HaveTool("xmllint")) GTEST_SKIP() << "gpsbabel or xmllint is not installed";
    const auto lines = [](const std::string& text) {
        std::vector<std::string> found;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) found.push_back(line);
        return found;
    };
    // The points gpsbabel reads as route (-r) or track (-t) points: its CSV rows after the header.
    const auto babelPoints = [&](const char* kind, const fs::path& file) {
        const auto rows = lines(RunCommand(std::string("gpsbabel ") + kind + " -i gpx -f " + Quote(file) + " -o unicsv -F -").output);
        return rows.empty() ? 0 : rows.size() - 1;
    };
    for (const auto& entry : fs::directory_iterator(samples)) {
        const fs::path& file = entry.path();
        if (file.extension() != ".gpx") continue;
        SCOPED_TRACE(file.filename().string());
        std::set<std::int32_t> all;
        for (const auto& route : g_routeRecords.records) all.insert(route->id);
        ASSERT_TRUE(all.empty() || DeleteRoutes(all));
        const RouteImportResult result = ImportRoutesFromGpx(Wide(file), Answer(DuplicateAction::kOverwrite));
        // xmllint's answer alone (an empty set is said on the error stream).
        const auto xpath = [&](const std::string& expression) {
            return RunCommand("(xmllint --xpath '" + expression + "' " + Quote(file) + " 2>/dev/null)").output;
        };
        const int alone = std::stoi(xpath(R"(count(/*[local-name()="gpx"]/*[local-name()="wpt"]))"));
        EXPECT_EQ(result.wayPointsAlone, alone);
        // The way points standing alone are all the message counts.
        const std::string aloneText = alone > 0 ? std::to_string(alone) + "个独立航点不属于任何航线，未导入！" : "";
        const std::size_t routePoints = babelPoints("-r", file), trackPoints = babelPoints("-t", file);
        if (std::stoi(xpath(R"(count(//*[local-name()="rte" or local-name()="trk"]))")) == 0) {
            EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8),
                      "[" + file.filename().string() + "]没有发现航线数据！" + aloneText);
            continue;
        }
        EXPECT_EQ(result.status, RouteImportStatus::kDone) << WideToUtf8(result.message, kCodePageUtf8);
        EXPECT_EQ(WideToUtf8(result.message, kCodePageUtf8), aloneText.empty() ? "" : "[" + file.filename().string() + "]" + aloneText);
        std::size_t imported = 0;
        for (const auto& route : g_routeRecords.records) {
            imported += route->vertices.size();
            // No sample's "desc" is a leg and no way point's name a turning-point name: every leg
            // is the import's or the store's default.
            for (const auto& leg : route->legs)
                EXPECT_TRUE(leg == DefaultLeg() || leg == StoredDefaultLeg()) << route->name << " " << leg.dump();
        }
        EXPECT_EQ(imported, routePoints + trackPoints);

        for (const auto& route : g_routeRecords.records) {
            if (route->vertices.empty()) continue;
            const fs::path exported = folder_.Path() / "exported.gpx";
            ASSERT_TRUE(ExportRoutesToGpx(Wide(exported), *route));
            const CommandResult valid = RunCommand("xmllint --noout --schema " + Quote(schema) + " " + Quote(exported));
            EXPECT_EQ(valid.status, 0) << route->name << "\n" << valid.output;
            EXPECT_EQ(babelPoints("-r", exported), route->vertices.size()) << route->name;
        }
    }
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
