// Vertex lists of corrections, notices and routes through GPX files and back.
#include "overlays/vertex_list_gpx.h"
#include "route_file_support.h"

#include "core/code_page.h"
#include "core/mercator_projection.h"
#include "overlays/gpx/node.h"
#include "overlays/gpx_import_limits.h"
#include "overlays/route_legs.h"
#include "store/chart_library.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Tavrik::test {
namespace {

// Binary mode keeps the \r\n line ends, which the export test compares byte for byte.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before an import opens it.
void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The degrees an export writes for a stored vertex.
std::string LatLonAttributes(const IntPoint& p)
{
    double longitude = 0, latitude = 0;
    // Stored vertices are whole hundredths of a metre and the projection works in metres. Dividing
    // by 100.0 keeps the fraction an integer division would drop: 12345 becomes 123.45, not 123.
    GetChartLibrary().Projection().Inverse(p.x / 100.0, p.y / 100.0, longitude, latitude);
    char text[96];
    std::snprintf(text, sizeof text, "lat=\"%.8f\" lon=\"%.8f\"", latitude, longitude);
    return text;
}


class VertexListGpxTest : public ::testing::Test {
protected:
    // g_gpxNodes is global, so nodes left over from one import or export would still be there for
    // the next. The check runs after each test, the ones with refused files included.
    void TearDown() override { EXPECT_TRUE(gpx::g_gpxNodes.empty()) << "an import or export left nodes behind"; }
    TempFolder temp_;
};

// Compares the whole file, so declaration, indentation, line ends and attribute order are all
// fixed here. The expected degrees are worked back from the stored vertex and not taken from the
// literals, because storing rounds the position to a hundredth of a metre.
TEST_F(VertexListGpxTest, APointCorrectionExportsOneNumberedWayPoint)
{
    CorrectionRecord point;
    point.kind = kKindPoint;
    point.vertices = {Fixed(118.60583333, 24.5)};
    const auto file = temp_.Path() / "point.gpx";
    ASSERT_TRUE(ExportCorrectionNodesToGpx(Wide(file), point));
    EXPECT_EQ(ReadFile(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"Vostrafel\">\r\n"
              " <wpt " + LatLonAttributes(point.vertices[0]) + ">\r\n"
              "  <name>1</name>\r\n"
              " </wpt>\r\n"
              "</gpx>\r\n");
}

TEST_F(VertexListGpxTest, AreaAndNoticeVerticesComeBackInOrder)
{
    AnnounceRecord area;
    area.kind = kKindArea;
    area.vertices = {Fixed(121.5, 31.2), Fixed(121.6, 31.25), Fixed(121.55, 31.3)};
    const auto file = temp_.Path() / "area.gpx";
    ASSERT_TRUE(ExportAnnounceNodesToGpx(Wide(file), area));
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("<name>3</name>"), std::string::npos);

    WorldPointList points;
    std::u16string message;
    ASSERT_TRUE(ImportNodesFromGpx(Wide(file), points, message));
    ASSERT_EQ(points.size(), 3u);
    // Imported points are in metres and vertices in hundredths, hence the factor 100. A difference
    // under 0.5 means rounding gives back the same stored vertex.
    for (std::size_t i = 0; i < 3; ++i) {
        // 8 decimals of a degree are about a millimetre.
        EXPECT_NEAR(points[i].first * 100, area.vertices[i].x, 0.5);
        EXPECT_NEAR(points[i].second * 100, area.vertices[i].y, 0.5);
    }
}

TEST_F(VertexListGpxTest, RouteLegsGoThroughDescAndEveryPointGetsOneLeg)
{
    RouteRecord route;
    route.vertices = {Fixed(121, 31), Fixed(122, 31), Fixed(123, 31), Fixed(124, 31)};
    // Three legs for four points, the second one null, so the test covers both a leg without
    // content and a leg missing at the end; both read back as the default leg.
    route.legs = nlohmann::json::array({nlohmann::json{{"maxv", 12.5}, {"tgname", "吴淞口"}, {"xte", 50}}, nullptr,
                                        nlohmann::json{{"maxv", 8}, {"xte", 20}}});
    const auto file = temp_.Path() / "route.gpx";
    ASSERT_TRUE(ExportRouteNodesToGpx(Wide(file), route));
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("  <desc>{|maxv|:12.5,|tgname|:|吴淞口|,|xte|:50}</desc>\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" <wpt " + LatLonAttributes(route.vertices[1]) + "></wpt>\r\n"), std::string::npos) << text;
    // The search stops at the seventh decimal: rounding the vertex to a hundredth of a metre can
    // move the longitude by up to about 4.5e-8 degrees, which shows in the eighth.
    EXPECT_NE(text.find("lon=\"122.0000000"), std::string::npos) << text;

    // The caller's legs are one short of its points before the import: the gap is filled first.
    WorldPointList points = {{0, 0}, {1, 1}};
    nlohmann::json legs = nlohmann::json::array({DefaultLeg()});
    std::u16string message;
    ASSERT_TRUE(ImportRouteNodesFromGpx(Wide(file), points, legs, message));
    ASSERT_EQ(points.size(), 6u);
    ASSERT_EQ(legs.size(), 6u);
    // Two held points plus four imported give six. Leg 0 is the caller's, leg 1 fills the gap, and
    // legs 2 to 5 belong to the file's points: 12.5, default for the null, 8, default for the
    // missing one. Without filling the gap first, the 12.5 leg would sit at index 1, against a
    // point of the caller.
    EXPECT_EQ(CompactLegText(legs), "[{\"maxv\":0,\"xte\":0},{\"maxv\":0,\"xte\":0},"
                                    "{\"maxv\":12.5,\"tgname\":\"吴淞口\",\"xte\":50},{\"maxv\":0,\"xte\":0},"
                                    "{\"maxv\":8,\"xte\":20},{\"maxv\":0,\"xte\":0}]");
}

// A description that is no JSON object is no leg: the default leg, said nowhere. One written as a
// leg that does not read as one takes the default leg too, and the message counts it.
TEST_F(VertexListGpxTest, DescriptionsThatAreNoLegGiveTheDefaultLeg)
{
    const auto file = temp_.Path() / "descs.gpx";
    // Six points: no description, a leg cut short, a number, a JSON null, plain text and a
    // readable leg. Only the second opens like a leg and fails to parse, so the message counts 1;
    // 5066 and null are valid JSON but no objects, and pass silently.
    WriteFile(file,
              "<gpx version=\"1.1\" creator=\"x\">"
              "<wpt lat=\"1\" lon=\"2\"/>"
              "<wpt lat=\"1\" lon=\"2\"><desc>{|maxv|:3,</desc></wpt>"
              "<wpt lat=\"1\" lon=\"2\"><desc>5066</desc></wpt>"
              "<wpt lat=\"1\" lon=\"2\"><desc>null</desc></wpt>"
              "<wpt lat=\"1\" lon=\"2\"><desc>Turn right at Airport Rd</desc></wpt>"
              "<wpt lat=\"1\" lon=\"2\"><desc>{|xte|:7}</desc></wpt>"
              "</gpx>");
    WorldPointList points;
    nlohmann::json legs;
    std::u16string message;
    ASSERT_TRUE(ImportRouteNodesFromGpx(Wide(file), points, legs, message));
    EXPECT_EQ(CompactLegText(legs), "[{\"maxv\":0,\"xte\":0},{\"maxv\":0,\"xte\":0},{\"maxv\":0,\"xte\":0},"
                                    "{\"maxv\":0,\"xte\":0},{\"maxv\":0,\"xte\":0},{\"xte\":7}]");
    EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), "[descs.gpx]1个节点的航段数据（限速、偏航距、转向点）无法读取，未导入！");
}

// Coordinates are decimal numbers, as the route import reads them; a point whose coordinate is
// anything else or lies beyond the charts' world (a latitude past ±85.08405905°, where the
// projection ends) is left out with its leg, the others are appended, and the message says how
// many were left out.
TEST_F(VertexListGpxTest, PointsOffTheEarthAreLeftOutAndCounted)
{
    const auto file = temp_.Path() / "odd.gpx";
    // Of the eight points two stay: the one at -2.5, whose surrounding spaces are tolerated, and
    // the one exactly on the southern limit. Six go: north, 89, nan with 1e400, 3x, -90.0001 with
    // -180.5, and 200.
    WriteFile(file, "<gpx><wpt lat=\"north\" lon=\"5\"/><wpt lat=\"89\" lon=\"180\"/><wpt lat=\"nan\" lon=\"1e400\"/>"
                    "<wpt lat=\" -2.5 \" lon=\"3\"><desc>{|maxv|:4}</desc></wpt><wpt lat=\"1\" lon=\"3x\"/>"
                    "<wpt lat=\"-90.0001\" lon=\"-180.5\"><desc>{|maxv|:9}</desc></wpt><wpt lat=\"200\" lon=\"1\"/>"
                    "<wpt lat=\"-85.08405905\" lon=\"7\"/></gpx>");
    const auto world = [](double longitude, double latitude) {
        double x = 0, y = 0;
        GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
        return std::make_pair(x, y);
    };
    WorldPointList points;
    std::u16string message;
    // Points left out do not fail the import: it returns true, and the message alone tells of
    // them.
    EXPECT_TRUE(ImportNodesFromGpx(Wide(file), points, message));
    EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), "[odd.gpx]6个节点的坐标不是数字或超出范围，未导入！");
    EXPECT_EQ(points, (WorldPointList{world(3, -2.5), world(7, -85.08405905)}));

    WorldPointList routePoints;
    nlohmann::json legs;
    message.clear();
    EXPECT_TRUE(ImportRouteNodesFromGpx(Wide(file), routePoints, legs, message));
    EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), "[odd.gpx]6个节点的坐标不是数字或超出范围，未导入！");
    EXPECT_EQ(routePoints, points);
    // The leg with maxv 9 went with its point, and the point on the limit has no description and
    // so takes the default leg; legs and points stay paired.
    EXPECT_EQ(legs, nlohmann::json({{{"maxv", 4}}, DefaultLeg()}));
}

TEST_F(VertexListGpxTest, AFileBeyondTheSizeLimitsAppendsNothing)
{
    std::string many = "<gpx>";
    for (std::size_t i = 0; i < kMaxRoutePoints; ++i) many += "<wpt lat=\"1\" lon=\"2\"/>";
    const auto file = temp_.Path() / "many.gpx";
    WriteFile(file, many + "</gpx>");
    const auto longDesc = temp_.Path() / "desc.gpx";
    WriteFile(longDesc, "<gpx><wpt lat=\"1\" lon=\"2\"><desc>" + std::string(kMaxGpxTextBytes + 1, 'x') +
                            "</desc></wpt></gpx>");
    const std::string refusal = "节点过多（多于" + std::to_string(kMaxRoutePoints) + "个）或说明长于" +
                                std::to_string(kMaxGpxTextBytes) + "字节，未导入！";

    // The limit holds for the object: a file of exactly the limit fits an empty one, not one
    // that holds a point already.
    WorldPointList points;
    std::u16string message;
    EXPECT_TRUE(ImportNodesFromGpx(Wide(file), points, message));
    EXPECT_EQ(points.size(), kMaxRoutePoints);
    // One held point plus kMaxRoutePoints from the file is one over the limit, and the whole file
    // is refused instead of being cut to fit.
    points.assign(1, {0, 0});
    EXPECT_FALSE(ImportNodesFromGpx(Wide(file), points, message));
    EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), "[many.gpx]" + refusal);
    EXPECT_EQ(points.size(), 1u);

    nlohmann::json legs;
    // One point is held here, so this file's single point is within the count limit, and the
    // refusal comes from its description, one byte too long.
    EXPECT_FALSE(ImportRouteNodesFromGpx(Wide(longDesc), points, legs, message));
    EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), "[desc.gpx]" + refusal);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_TRUE(legs.is_null());
}

TEST_F(VertexListGpxTest, FailedImportsSayWhichFileAndWhy)
{
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"kml.gpx", "<kml/>", "[kml.gpx]没有发现GPX数据（文件中没有gpx元素）！"},
        {"empty.gpx", "", "[empty.gpx]no element found，位置：第1行，第0列"},
        {"routes.gpx", "<gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte></gpx>", "[routes.gpx]没有发现节点数据！"},
        {"cut.gpx", "<gpx>\n<wpt lat=\"1\" lon=\"2\"/>\n<wpt lat=\"1\" lon=\"2\"/>\n<wpt",
         "[cut.gpx]unclosed token，位置：第4行，第0列，已读取的2个节点未导入"},
    };
    for (const Case& c : cases) {
        const auto file = temp_.Path() / c.name;
        WriteFile(file, c.text);
        WorldPointList points;
        nlohmann::json legs;
        std::u16string message;
        EXPECT_FALSE(ImportRouteNodesFromGpx(Wide(file), points, legs, message)) << c.name;
        EXPECT_EQ(WideToUtf8(message, kCodePageUtf8), c.message);
        EXPECT_TRUE(points.empty()) << c.name;
        EXPECT_TRUE(legs.is_null()) << c.name;
    }
    // A file that cannot be opened is read as empty.
    WorldPointList points;
    std::u16string message;
    EXPECT_TRUE(ImportNodesFromGpx(Wide(temp_.Path() / "missing.gpx"), points, message));
    EXPECT_TRUE(message.empty());
}

TEST_F(VertexListGpxTest, AnExportThatCannotWriteSaysSoAndLeavesNothing)
{
    CorrectionRecord line;
    line.vertices = {Fixed(1, 1), Fixed(2, 2)};
    EXPECT_FALSE(ExportCorrectionNodesToGpx(Wide(temp_.Path() / "no-such-folder" / "x.gpx"), line));
    EXPECT_TRUE(std::filesystem::is_empty(temp_.Path()));
}

TEST(FileNameForMessageTest, DropsFoldersAndDrive)
{
    // Backslash, slash and a drive's colon each end the part that is dropped; std::filesystem on
    // POSIX would split at the slash only.
    EXPECT_EQ(FileNameForMessage("C:\\routes\\a.gpx"), "a.gpx");
    EXPECT_EQ(FileNameForMessage("/home/u/b.gpx"), "b.gpx");
    EXPECT_EQ(FileNameForMessage("C:c.gpx"), "c.gpx");
}

}  // namespace
}  // namespace Tavrik::test
