// Vertex lists exported as GPX, rewritten by gpsbabel and imported again come back unchanged:
// every vertex to the hundredth of a metre the stores keep, in order, and a route's legs too.
// The vertices reach the corners of the map: both hemispheres, the date line and the
// projection's latitude limits.
#include "overlays/vertex_list_gpx.h"
#include "route_file_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_runner.h"
#include "core/code_page.h"
#include "core/mercator_projection.h"
#include "overlays/gpx/node.h"
#include "overlays/route_legs.h"
#include "store/chart_library.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::test {
namespace {


std::vector<IntPoint> Vertices()
{
    std::vector<IntPoint> vertices = {Fixed(121.4737, 31.2304), Fixed(-76.4752, 38.9784), Fixed(179.99999, -16.5),
                                      Fixed(-179.99999, 65.2),  Fixed(0, 0),             Fixed(18.0, -84.9),
                                      Fixed(-0.000001, 84.9),   Fixed(103.85, 1.29)};
    // A run of close vertices, a centimetre and a metre apart, as a drawn harbour line has.
    for (int i = 0; i < 40; ++i) vertices.push_back({vertices[0].x + i * (i % 2 ? 1 : 100), vertices[0].y - i * 37});
    return vertices;
}

std::vector<IntPoint> ToFixed(const WorldPointList& points)
{
    std::vector<IntPoint> fixed;
    for (const auto& [x, y] : points) fixed.push_back(WorldToFixed(x, y));
    return fixed;
}

class VertexListGpsbabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
    }
    void TearDown() override { EXPECT_TRUE(gpx::g_gpxNodes.empty()) << "an import or export left nodes behind"; }

    // gpsbabel's own GPX writing of what it read from `file`.
    std::filesystem::path Rewritten(const std::filesystem::path& file)
    {
        const auto out = temp_.Path() / ("babel-" + file.filename().string());
        const CommandResult babel = RunCommand("gpsbabel -i gpx -f " + Quote(file) + " -o gpx -F " + Quote(out));
        EXPECT_EQ(babel.status, 0) << babel.output;
        return out;
    }

    TempFolder temp_;
};

TEST_F(VertexListGpsbabelTest, CorrectionAndNoticeVerticesComeBackUnchanged)
{
    CorrectionRecord correction;
    correction.kind = kKindLine;
    correction.vertices = Vertices();
    AnnounceRecord notice;
    notice.kind = kKindArea;
    notice.vertices = Vertices();
    const auto correctionFile = temp_.Path() / "correction.gpx";
    const auto noticeFile = temp_.Path() / "notice.gpx";
    ASSERT_TRUE(ExportCorrectionNodesToGpx(Wide(correctionFile), correction));
    ASSERT_TRUE(ExportAnnounceNodesToGpx(Wide(noticeFile), notice));
    for (const auto& file : {correctionFile, noticeFile}) {
        WorldPointList points;
        std::u16string message;
        ASSERT_TRUE(ImportNodesFromGpx(Wide(Rewritten(file)), points, message));
        EXPECT_EQ(ToFixed(points), Vertices()) << file;
        // And a second time round, from what the first import gave.
        CorrectionRecord again;
        again.kind = kKindLine;
        again.vertices = ToFixed(points);
        const auto second = temp_.Path() / ("again-" + file.filename().string());
        ASSERT_TRUE(ExportCorrectionNodesToGpx(Wide(second), again));
        WorldPointList secondPoints;
        ASSERT_TRUE(ImportNodesFromGpx(Wide(Rewritten(second)), secondPoints, message));
        EXPECT_EQ(ToFixed(secondPoints), Vertices());
    }
}

TEST_F(VertexListGpsbabelTest, RouteVerticesAndLegsComeBackUnchanged)
{
    RouteRecord route;
    route.vertices = Vertices();
    route.legs = nlohmann::json::array();
    for (std::size_t i = 0; i < route.vertices.size(); ++i) {
        route.legs.push_back(i % 3 == 0 ? nlohmann::json{{"maxv", 12.5}, {"tgname", "吴淞口" + std::to_string(i)}, {"xte", 50}}
                                        : nlohmann::json{{"maxv", 0}, {"xte", static_cast<int>(i)}});
    }
    const auto file = temp_.Path() / "route.gpx";
    ASSERT_TRUE(ExportRouteNodesToGpx(Wide(file), route));
    WorldPointList points;
    nlohmann::json legs = nlohmann::json::array();
    std::u16string message;
    ASSERT_TRUE(ImportRouteNodesFromGpx(Wide(Rewritten(file)), points, legs, message));
    EXPECT_EQ(ToFixed(points), route.vertices);
    EXPECT_EQ(CompactLegText(legs), CompactLegText(route.legs));
}

}  // namespace
}  // namespace Tavrik::test
