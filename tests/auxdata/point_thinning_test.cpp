// Thinning soundings on a grid and moving stored points: the pure parts of the auxiliary-chart
// manager's thinning and offset commands.
#include "auxdata/layer_offset.h"
#include "auxdata/point_thinning.h"

#include "core/mercator_projection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Tavrik {
namespace {

TEST(ThinningGrid, CellKeysUseTheCeilingFromTheExtentsCorner) {
    struct Case {
        double x, y;
        const char* key;
    };
    // Origin (1000, 2000) m, cells of 50 m: a point on a grid line belongs below or left of it.
    const Case cases[] = {{1000, 2000, "0_0"}, {1050, 2000, "1_0"},   {1050.5, 2000.1, "2_1"},
                          {1001, 2049.9, "1_1"}, {999, 1990, "0_0"}, {900, 1899, "-2_-2"}};
    for (const Case& c : cases) EXPECT_EQ(ThinningCellKey(c.x, c.y, 1000, 2000, 50), c.key) << c.x << "," << c.y;
}

TEST(ThinningGrid, KeepsTheShallowestSoundingOfEachCellAndTheFirstOfEqualOnes) {
    const double extent[4] = {1000, 2000, 3000, 4000};
    const std::vector<DepthPoint> points = {
        {1, 1010, 2010, 12.5}, {2, 1020, 2020, 7.2}, {3, 1030, 2030, 9.0},  // one cell: 7.2 stays
        {4, 1110, 2010, 3.0},  {5, 1120, 2040, 3.0},                         // equal: the first stays
        {6, 1210, 2010, 4.0},
    };
    ThinningCells cells;
    ThinningGrid(points, cells, extent, 50);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells.at("1_1").id, 2);
    EXPECT_EQ(cells.at("3_1").id, 4);
    EXPECT_EQ(cells.at("5_1").id, 6);
}

TEST(ThinningGrid, TheNewLayerTakesTheFirstFreeNumber) {
    std::set<std::string> taken;
    const auto isTaken = [&taken](const std::string& name) { return taken.count(name) != 0; };
    EXPECT_EQ(NewThinnedLayerName("Soundings", isTaken), "Soundings.1_Point");
    taken.insert("Soundings.1_Point");
    EXPECT_EQ(NewThinnedLayerName("Soundings", isTaken), "Soundings.2_Point");
    EXPECT_EQ(NewThinnedLayerName(" depth _ survey", isTaken), "depth.1_Point");
    EXPECT_EQ(NewThinnedLayerName("_ _", isTaken), "Points.1_Point");
}

TEST(LayerOffset, NorthingIsGroundMetresAtTheLatitudeAndEastingIsMercatorMetres) {
    MercatorProjection wgs84;
    wgs84.SetWgs84();
    double x = 0.0;
    double y60 = 0.0;
    wgs84.Forward(10.0, 60.0, x, y60);
    const IntPoint at60{static_cast<std::int32_t>(x * 100), static_cast<std::int32_t>(y60 * 100)};
    const IntPoint north = OffsetStoredPoint(at60, 0.0, 1000.0, wgs84);
    EXPECT_NEAR((north.y - at60.y) / 100.0, 1994.97, 0.01);
    EXPECT_EQ(north.x, at60.x);
    const IntPoint onEquator{at60.x, 0};
    EXPECT_EQ(OffsetStoredPoint(onEquator, 0.0, 1000.0, wgs84).y, 100000);
    const IntPoint east = OffsetStoredPoint(at60, 1000.0, 0.0, wgs84);
    EXPECT_EQ(east.x - at60.x, 100000);
    EXPECT_EQ(east.y, at60.y);
    // Clamped at the int32 range rather than wrapped.
    EXPECT_EQ(OffsetStoredPoint({2147483000, 0}, 1000.0, 0.0, wgs84).x, 2147483647);
}

}  // namespace
}  // namespace Tavrik
