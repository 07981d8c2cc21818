// World hundredths to pixels with thinning, screen boxes back to world boxes, and the helpers
// over the render thread's draw geometry.
#include "portrayal/draw_lists/pixel_transform.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/view_transform.h"

namespace Tavrik {
namespace {

using Points = std::vector<IntPoint>;

// One pixel per metre, world origin at screen (100, 200), thinning at 1 pixel (100 hundredths).
PixelTransform UnitTransform() {
    ViewTransform view;
    view.resolution = 1.0;
    view.originX = 100;
    view.originY = 200;
    PixelTransform transform;
    transform.Setup(view, 1);
    return transform;
}

// World y grows upward and screen y downward, so y is subtracted from the origin: 250 hundredths
// is 2.5 pixels, and 200 - 2.5 = 197.5.
TEST(PixelTransform, MapsWithRoundingHalfAway) {
    const PixelTransform transform = UnitTransform();
    EXPECT_EQ(transform.tolerance, 100);
    EXPECT_EQ(transform.Map(0, 0), (IntPoint{100, 200}));
    EXPECT_EQ(transform.Map(150, 250), (IntPoint{102, 198}));  // 101.5 and 197.5, away from zero
    // 98.5 and 200.5 before rounding. The half is rounded on the final pixel, not on the offset:
    // -1.5 rounded first would give -2 and so 98.
    EXPECT_EQ(transform.Map(-150, -50), (IntPoint{99, 201}));
}

TEST(PixelTransform, ThinningKeepsEndsAndWholeToleranceSteps) {
    const PixelTransform transform = UnitTransform();
    struct Case {
        const char* what;
        Points world;
        Points screen;
    };
    // A middle point stays if it is at least 100 hundredths from the last kept point on either
    // axis; the first and last points stay even when they coincide. In the last case 40 and 80 go,
    // 120 stays (101.2, drawn at 101), 160 is only 40 past it and goes, and 500 stays as the end.
    const Case cases[] = {
        {"one point", {{0, 0}}, {{100, 200}}},
        {"two identical points", {{0, 0}, {0, 0}}, {{100, 200}, {100, 200}}},
        {"a step of exactly the tolerance stays", {{0, 0}, {100, 0}, {300, 0}}, {{100, 200}, {101, 200}, {103, 200}}},
        {"a step below it on both axes goes", {{0, 0}, {99, 99}, {300, 0}}, {{100, 200}, {103, 200}}},
        {"small steps are measured from the last kept point",
         {{0, 0}, {40, 0}, {80, 0}, {120, 0}, {160, 0}, {500, 0}},
         {{100, 200}, {101, 200}, {105, 200}}},
    };
    for (const Case& c : cases) {
        Points out(c.world.size());
        const std::int32_t n = transform.MapThinned(c.world.data(), static_cast<std::int32_t>(c.world.size()), out.data());
        out.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(out, c.screen) << c.what;
    }
    // Input and output share one buffer, so the last kept point must be remembered in world units.
    // Measured from the pixel (100, 200) already written over the first point, (40, 0) would be
    // 200 away in y and wrongly stay.
    Points inPlace{{0, 0}, {40, 0}, {500, 0}};
    EXPECT_EQ(transform.MapThinned(inPlace.data(), 3, inPlace.data()), 2);
    EXPECT_EQ(inPlace[1], (IntPoint{105, 200}));
}

TEST(PixelTransform, SmallestResolutionMakesAHugeTolerance) {
    ViewTransform view;
    view.resolution = 1e-6;
    PixelTransform transform;
    // One pixel covers 1 / 1e-6 = 1,000,000 metres, which is 100,000,000 hundredths and still fits
    // 32 bits.
    transform.Setup(view, 1);
    EXPECT_EQ(transform.tolerance, 100000000);
    transform.Setup(view, 0);  // keeps the tolerance
    EXPECT_EQ(transform.tolerance, 100000000);
}

TEST(PixelTransform, ScreenBoxToWorld) {
    const PixelTransform transform = UnitTransform();
    // The flip swaps top and bottom: screen row 200 becomes world y 0, and row 150, 50 metres
    // above it, becomes 5000.
    EXPECT_EQ(transform.ScreenBoxToWorld(IntRect{100, 150, 110, 200}), (IntRect{0, 0, 1000, 5000}));
    ViewTransform tiny;
    tiny.resolution = 1e-6;
    PixelTransform wide;
    wide.Setup(tiny, 0);
    // Unclamped, 100000 pixels at this resolution would be 1e13 hundredths, far beyond a 32-bit
    // coordinate, so each side stops at the limit.
    EXPECT_EQ(wide.ScreenBoxToWorld(IntRect{-100000, -100000, 100000, 100000}),
              (IntRect{-2003750834, -2003750834, 2003750834, 2003750834}));
}

TEST(DrawGeometry, ThinsEveryPartInPlace) {
    g_passTransform = UnitTransform();
    // The geometry is a global shared by the tests, so points left by an earlier one must go
    // first.
    g_drawGeometry.Clear();
    const Points points{{0, 0}, {10, 0}, {500, 0}, {0, 1000}, {1000, 1000}};
    ASSERT_TRUE(g_drawGeometry.AppendPoints(points.data(), 5));
    ASSERT_TRUE(g_drawGeometry.AddPart(3));
    ASSERT_TRUE(g_drawGeometry.AddPart(2));
    ThinDrawGeometryInPlace();
    // The first part loses (10, 0), so the second part's points must move down from index 3 to 2
    // and both part sizes must be rewritten.
    ASSERT_EQ(g_drawGeometry.PointCount(), 4);
    EXPECT_EQ(g_drawGeometry.PartSizes()[0], 2);
    EXPECT_EQ(g_drawGeometry.PartSizes()[1], 2);
    EXPECT_EQ(Points(g_drawGeometry.Points(), g_drawGeometry.Points() + 4),
              (Points{{100, 200}, {105, 200}, {100, 190}, {110, 190}}));
}

TEST(DrawGeometry, MapsAShapeWithPartSizesThatRunPastItsPoints) {
    g_passTransform = UnitTransform();
    const Points points{{0, 0}, {500, 0}, {0, 1000}};
    const std::int32_t sizes[] = {2, 5};  // the second part is cut at the points' end
    // Two of the three points belong to the first part, so the second gets 3 - 2 = 1 instead of 5.
    ASSERT_TRUE(MapShapeToDrawGeometry(ShapeRef{kShapeLines, 3, 2, sizes, points.data()}));
    EXPECT_EQ(g_drawGeometry.PointCount(), 3);
    EXPECT_EQ(g_drawGeometry.PartSizes()[1], 1);
}

TEST(DrawGeometry, LeftmostPointPrefersTheUpperOnATie) {
    g_drawGeometry.Clear();
    const Points points{{5, 9}, {5, 2}, {7, 0}};
    ASSERT_TRUE(g_drawGeometry.AppendPoints(points.data(), 3));
    IntPoint best;
    // True means no candidate yet; a found point clears it, and empty geometry leaves it set.
    bool first = true;
    LeftmostDrawPoint(best, first);
    EXPECT_EQ(best, (IntPoint{5, 2}));
    EXPECT_FALSE(first);
    g_drawGeometry.Clear();
    IntPoint untouched{1, 1};
    bool stillFirst = true;
    LeftmostDrawPoint(untouched, stillFirst);
    EXPECT_TRUE(stillFirst);
}

TEST(DrawGeometry, PartsLongerThanAMinimum) {
    GeometryI geometry;
    const Points points{{0, 0}, {3, 4}, {0, 0}, {1, 0}, {2, 0}, {0, 0}, {30, 40}};
    ASSERT_TRUE(geometry.AppendPoints(points.data(), 7));
    ASSERT_TRUE(geometry.AddPart(2));
    ASSERT_TRUE(geometry.AddPart(3));
    ASSERT_TRUE(geometry.AddPart(2));
    std::vector<std::pair<const IntPoint*, std::int32_t>> parts;
    // The parts measure 5, 2 and 50 along their points, so the first and third pass. Each entry
    // points into the geometry's own array, here at point 5 (2 + 3) for the third part.
    EXPECT_EQ(PartsLongerThan(geometry, 4.5, parts), 2);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].second, 2);
    EXPECT_EQ(parts[1].first, geometry.Points() + 5);
}

}  // namespace
}  // namespace Tavrik
