// Label points, arcs and offset polylines.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/arc_points.h"
#include "core/label_points.h"
#include "core/offset_polyline.h"
#include "core/point_in_polygon.h"

namespace {

using Tavrik::IntPoint;
using Tavrik::IntRect;
using Coordinates = std::vector<std::int32_t>;

std::int32_t Count(const std::vector<IntPoint>& v) {
    return static_cast<std::int32_t>(v.size());
}

TEST(PolylineMidpoint, HalfwayByLength) {
    const struct {
        std::vector<IntPoint> points;
        IntPoint expected;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, {10, 0}},
        {{{0, 0}, {0, 0}, {4, 0}}, {2, 0}},
        {{{7, -3}}, {7, -3}},
        {{}, {0, 0}},
        {{{0, 0}, {3, 0}}, {2, 0}},       // 1.5 rounds away from zero
        {{{0, 0}, {-3, 0}}, {-2, 0}},
        {{{5, 5}, {5, 5}}, {5, 5}},        // zero length: the start
        {{{0, 0}, {0, 10}, {0, 10}, {0, 30}}, {0, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tavrik::PolylineMidpoint(c.points.data(), Count(c.points)), c.expected) << c.points.size();
    }
}

TEST(PolygonLabelPoint, CentroidWhenInside) {
    const std::vector<IntPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    IntRect bounds{1, 1, 1, 1};
    EXPECT_EQ(Tavrik::PolygonLabelPoint(square.data(), 4, bounds), (IntPoint{5, 5}));
    EXPECT_EQ(bounds, (IntRect{0, 0, 10, 10}));

    // Bounds are the ring's own, also away from the origin.
    const std::vector<IntPoint> far{{100, 200}, {140, 200}, {140, 260}, {100, 260}, {100, 200}};
    EXPECT_EQ(Tavrik::PolygonLabelPoint(far.data(), Count(far), bounds), (IntPoint{120, 230}));
    EXPECT_EQ(bounds, (IntRect{100, 200, 140, 260}));

    const std::vector<IntPoint> collinear{{0, 0}, {4, 0}, {10, 0}};
    EXPECT_EQ(Tavrik::PolygonLabelPoint(collinear.data(), 3, bounds), (IntPoint{5, 0}));
    EXPECT_EQ(bounds, (IntRect{0, 0, 10, 0}));

    EXPECT_EQ(Tavrik::PolygonLabelPoint(nullptr, 0, bounds), (IntPoint{0, 0}));
    EXPECT_EQ(bounds, IntRect{});
}

TEST(PolygonLabelPoint, ScansWhenTheCentroidFallsOutside) {
    // A U opening to the right: the centroid (14, 15) lies in the notch. The vertical scan at
    // x = 15 meets the arms at y 0-10 and 20-30; both middles are 10 from the centre, and the
    // earlier pair wins.
    const std::vector<IntPoint> u{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {30, 20}, {30, 30}, {0, 30}};
    IntRect bounds;
    const IntPoint label = Tavrik::PolygonLabelPoint(u.data(), Count(u), bounds);
    EXPECT_EQ(label, (IntPoint{15, 5}));
    EXPECT_TRUE(Tavrik::PointInPolygon(label.x, label.y, u.data(), Count(u)));

    // Taller than wide: a horizontal scan through y = 20.
    const std::vector<IntPoint> c{{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 32}, {20, 32}, {20, 40}, {0, 40}};
    const IntPoint side = Tavrik::PolygonLabelPoint(c.data(), Count(c), bounds);
    EXPECT_EQ(side, (IntPoint{4, 20}));
    EXPECT_EQ(bounds, (IntRect{0, 0, 20, 40}));
}

TEST(MultiPolygonLabelPoint, WidestRingsBoundsAndAllRingsEdges) {
    // A hole listed before its outer ring: the bounds are the outer ring's, and the scan at
    // x = 50 avoids the hole (crossings 0, 40, 60, 100; middles 20 and 80, tie to the first).
    const std::vector<IntPoint> pts{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<std::int32_t> sizes{4, 4};
    IntRect bounds;
    EXPECT_EQ(Tavrik::MultiPolygonLabelPoint(pts.data(), sizes.data(), 2, bounds), (IntPoint{50, 20}));
    EXPECT_EQ(bounds, (IntRect{0, 0, 100, 100}));

    const std::vector<std::int32_t> withEmpty{4, 0};
    EXPECT_EQ(Tavrik::MultiPolygonLabelPoint(pts.data(), withEmpty.data(), 2, bounds), (IntPoint{0, 0}));
    EXPECT_EQ(Tavrik::MultiPolygonLabelPoint(pts.data(), sizes.data(), 0, bounds), (IntPoint{0, 0}));
    EXPECT_EQ(bounds, IntRect{});
}

TEST(ArcPoints, StepsRoundingAndRepeats) {
    const struct {
        std::string name;
        double radius, start, sweep;
        std::int32_t steps;
        Coordinates expected;
    } cases[] = {
        {"quarter in two steps", 10, 0, 90, 2, {10, 0, 7, 7, 0, 10}},
        {"radius 0 gives the centre twice", 0, 0, 90, 4, {0, 0, 0, 0}},
        {"no steps gives the start twice", 10, 90, 90, 0, {0, 10, 0, 10}},
        {"720 is cut to a full circle", 10, 0, 720, 4, {10, 0, 0, 10, -10, 0, 0, -10, 10, 0}},
        {"clockwise sweep", 10, 0, -90, 1, {10, 0, 0, -10}},
        {"tiny radius skips repeats", 1, 0, 90, 9, {1, 0, 1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        Coordinates out{42};  // appended after what the list holds
        Tavrik::ArcPoints(0, 0, c.radius, c.start, c.sweep, c.steps, out);
        Coordinates expected{42};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.name;
    }
    Coordinates moved;
    Tavrik::ArcPoints(100, -50, 10, 180, 90, 1, moved);
    EXPECT_EQ(moved, (Coordinates{90, -50, 100, -60}));
}

TEST(OffsetPoint, PositiveDistanceIsLeftOfTravelOnScreen) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Tavrik::OffsetPoint(0, 0, 10, 0, 2, x, y);
    EXPECT_EQ((IntPoint{x, y}), (IntPoint{0, -2}));
    Tavrik::OffsetPoint(0, 0, 0, 10, 2, x, y);
    EXPECT_EQ((IntPoint{x, y}), (IntPoint{2, 0}));
    Tavrik::OffsetPoint(0, 0, 10, 0, -3, x, y);
    EXPECT_EQ((IntPoint{x, y}), (IntPoint{0, 3}));
}

struct OffsetCase {
    std::string name;
    std::vector<IntPoint> points;
    std::int32_t d;
    Coordinates expected;
    Coordinates runs;
};

TEST(OffsetPolyline, Table) {
    const std::vector<IntPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const OffsetCase cases[] = {
        {"straight segment", {{0, 0}, {10, 0}}, 2, {0, -2, 10, -2}, {}},
        {"distance 0 copies", {{0, 0}, {0, 0}, {10, 0}}, 0, {0, 0, 0, 0, 10, 0}, {}},
        {"repeated points skipped", {{0, 0}, {0, 0}, {10, 0}, {10, 0}}, 2, {0, -2, 10, -2}, {}},
        {"straight continuation", {{0, 0}, {10, 0}, {20, 0}}, 2, {0, -2, 10, -2, 20, -2}, {}},
        {"closed square, outer side: mitres", square, 2, {-2, -2, 12, -2, 12, 12, -2, 12, -2, -2}, {}},
        {"closed square, inner side: crossings", square, -2, {2, 2, 8, 2, 8, 8, 2, 8, 2, 2}, {}},
        {"open corner, outer side", {{0, 0}, {10, 0}, {10, 10}}, 2, {0, -2, 12, -2, 12, 10}, {}},
        {"sharp outer corner: bevel and break", {{0, 0}, {20, 0}, {0, 4}}, 2, {0, -2, 20, -2, 20, 2, 0, 6}, {2, 2}},
    };
    for (const OffsetCase& c : cases) {
        Coordinates out{1, 2, 3};
        Coordinates runs{9};
        const std::int32_t n = Tavrik::OffsetPolyline(c.points.data(), Count(c.points), c.d, out, runs);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(n * 2, static_cast<std::int32_t>(out.size())) << c.name;
    }
}

TEST(OffsetPolyline, DegenerateInputGivesNothing) {
    Coordinates out{1};
    Coordinates runs{1};
    const std::vector<IntPoint> same{{3, 3}, {3, 3}, {3, 3}};
    EXPECT_EQ(Tavrik::OffsetPolyline(same.data(), 3, 2, out, runs), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Tavrik::OffsetPolyline(same.data(), 1, 2, out, runs), 0);
    EXPECT_EQ(Tavrik::OffsetPolyline(nullptr, 3, 2, out, runs), 0);
}

TEST(OffsetPolyline, RunsCoverTheOutputAtBreaks) {
    // A zigzag with sharp turns both ways: breaks appear at the outer bevels and wherever the
    // inner offset segments miss each other.
    const std::vector<IntPoint> zigzag{{0, 0}, {40, 0}, {0, 6}, {40, 12}, {0, 18}};
    for (const std::int32_t d : {3, -3, 10, -10}) {
        Coordinates out;
        Coordinates runs;
        const std::int32_t n = Tavrik::OffsetPolyline(zigzag.data(), Count(zigzag), d, out, runs);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n * 2, static_cast<std::int32_t>(out.size()));
        EXPECT_FALSE(runs.empty()) << d;
        EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), 0), n) << d;
        for (const std::int32_t r : runs) {
            EXPECT_GE(r, 2) << d;
        }
    }
}

TEST(OffsetJoin, InnerCornerOffsetsThatMissBreakTheLine) {
    // A hairpin with an offset far larger than its width: the inner offset segments miss.
    IntPoint a;
    IntPoint b;
    EXPECT_EQ(Tavrik::OffsetJoin({0, 0}, {20, 0}, {0, 2}, -30, a, b), 2);
    std::int32_t x = 0;
    std::int32_t y = 0;
    Tavrik::OffsetPoint(20, 0, 0, 0, 30, x, y);
    EXPECT_EQ(a, (IntPoint{x, y})) << "the end of the first offset segment";
    Tavrik::OffsetPoint(20, 0, 0, 2, -30, x, y);
    EXPECT_EQ(b, (IntPoint{x, y})) << "the start of the second offset segment";
}

}  // namespace

namespace {

TEST(OffsetPolyline, BevelAtTheClosingVertexOpensARing) {
    // A thin closed wedge whose first vertex is a sharp corner: on its outer side the ring's
    // offset starts after the bevel and ends before it, instead of closing on itself.
    const std::vector<IntPoint> wedge{{0, 0}, {40, 2}, {40, -2}, {0, 0}};
    Coordinates out;
    Coordinates runs;
    const std::int32_t outer = Tavrik::OffsetPolyline(wedge.data(), Count(wedge), -3, out, runs);
    ASSERT_EQ(outer, 4);
    EXPECT_TRUE(runs.empty());
    EXPECT_NE((IntPoint{out[0], out[1]}), (IntPoint{out[6], out[7]}));

    // On the inner side of a wider wedge, whose offset segments meet at every corner, the ring closes.
    const std::vector<IntPoint> wide{{0, 0}, {40, 20}, {40, -20}, {0, 0}};
    const std::int32_t inner = Tavrik::OffsetPolyline(wide.data(), Count(wide), 3, out, runs);
    ASSERT_EQ(inner * 2, static_cast<std::int32_t>(out.size()));
    EXPECT_EQ((IntPoint{out[0], out[1]}), (IntPoint{out[out.size() - 2], out.back()})) << "a joined ring closes";
}

}  // namespace
