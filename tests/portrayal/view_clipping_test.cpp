// Segment, polyline and ring clipping against the pass rectangle, and the output bound of the
// ring clipper under random input.
#include "portrayal/draw_lists/view_clipping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Tavrik {
namespace {

using Points = std::vector<IntPoint>;

Points OutputPoints() {
    return Points(g_clipOutput.Points(), g_clipOutput.Points() + g_clipOutput.PointCount());
}

std::vector<std::int32_t> OutputParts() {
    return std::vector<std::int32_t>(g_clipOutput.PartSizes(), g_clipOutput.PartSizes() + g_clipOutput.PartCount());
}

class ViewClipping : public ::testing::Test {
protected:
    void SetUp() override { g_clipRect = IntRect{0, 0, 100, 50}; }
};

TEST_F(ViewClipping, SegmentAxisCases) {
    struct Case {
        const char* what;
        IntPoint p, q;
        int result;
        IntPoint clippedP, clippedQ;
    };
    const Case cases[] = {
        {"both left, however long", {-500, 0}, {-1, 1000}, 0, {-500, 0}, {-1, 1000}},
        {"both right", {101, 0}, {900, 9}, 0, {101, 0}, {900, 9}},
        {"inside", {0, 3}, {100, 7}, 1, {0, 3}, {100, 7}},
        {"across from the left", {-100, 0}, {200, 30}, 2, {0, 10}, {100, 20}},
        {"across from the right", {200, 30}, {-100, 0}, 2, {100, 20}, {0, 10}},
        {"out on the right end", {50, 0}, {150, 10}, 2, {50, 0}, {100, 5}},
        {"out on the left end", {50, 0}, {-50, 10}, 2, {50, 0}, {0, 5}},
    };
    for (const Case& c : cases) {
        IntPoint p = c.p, q = c.q;
        EXPECT_EQ(ClipSegmentAxis(p.x, p.y, q.x, q.y, 0, 100), c.result) << c.what;
        EXPECT_EQ(p, c.clippedP) << c.what;
        EXPECT_EQ(q, c.clippedQ) << c.what;
    }
}

TEST_F(ViewClipping, PolylineLeavingAndComingBackGivesTwoParts) {
    const Points line{{10, 10}, {50, 10}, {50, 80}, {60, 80}, {60, 20}, {90, 20}};
    ClipPolyline(line.data(), 6);
    EXPECT_EQ(OutputPoints(), (Points{{10, 10}, {50, 10}, {50, 50}, {60, 50}, {60, 20}, {90, 20}}));
    EXPECT_EQ(OutputParts(), (std::vector<std::int32_t>{3, 3}));
}

TEST_F(ViewClipping, PolylineVertexOnTheRightEdgeIsInside) {
    const Points line{{20, 5}, {100, 5}, {100, 40}};
    ClipPolyline(line.data(), 3);
    EXPECT_EQ(OutputPoints(), line);
    EXPECT_EQ(OutputParts(), (std::vector<std::int32_t>{3}));
    ClipPolyline(line.data(), 1);
    EXPECT_EQ(g_clipOutput.PointCount(), 0);
}

TEST_F(ViewClipping, PolylinePartsAreNeverJoined) {
    const Points lines{{10, 10}, {20, 10}, {20, 20}, {30, 20}, {-5, 5}, {5, 5}};
    const std::int32_t sizes[] = {2, 1, 3};
    ClipPolylines(lines.data(), 6, sizes, 3);
    // The lone point of the second part draws nothing, and the third part starts a run of its own.
    EXPECT_EQ(OutputPoints(), (Points{{10, 10}, {20, 10}, {30, 20}, {0, 7}, {0, 5}, {5, 5}}));
    EXPECT_EQ(OutputParts(), (std::vector<std::int32_t>{2, 2, 2}));
}

TEST_F(ViewClipping, RingInsideComesOutRotatedByFour) {
    const Points ring{{10, 10}, {20, 10}, {30, 15}, {30, 30}, {20, 40}, {10, 30}};
    ClipPolygon(ring.data(), 6);
    EXPECT_EQ(OutputPoints(), (Points{{20, 40}, {10, 30}, {10, 10}, {20, 10}, {30, 15}, {30, 30}}));
    EXPECT_EQ(g_clipOutput.PartCount(), 0);
}

TEST_F(ViewClipping, RingAroundTheRectangleBecomesItsCorners) {
    const Points ring{{-10, -10}, {200, -10}, {200, 90}, {-10, 90}};
    ClipPolygon(ring.data(), 4);
    Points corners = OutputPoints();
    ASSERT_EQ(corners.size(), 4u);
    for (const IntPoint& p : {IntPoint{0, 0}, IntPoint{100, 0}, IntPoint{100, 50}, IntPoint{0, 50}}) {
        EXPECT_NE(std::find(corners.begin(), corners.end(), p), corners.end()) << p.x << "," << p.y;
    }
}

TEST_F(ViewClipping, RightEdgeIsOutsideForRings) {
    // A ring touching x = right only at a vertex: the vertex is cut off and replaced by crossings
    // on x = right.
    const Points ring{{50, 10}, {100, 20}, {50, 30}};
    ClipPolygon(ring.data(), 3);
    const Points clipped = OutputPoints();
    for (const IntPoint& p : clipped) {
        EXPECT_LE(p.x, 100);
    }
    EXPECT_EQ(std::count(clipped.begin(), clipped.end(), IntPoint{100, 20}), 2);
}

TEST_F(ViewClipping, VerticalSegmentKeepsItsXAtAHorizontalEdge) {
    EXPECT_EQ(ClipEdgeIntersection({30, -20}, {30, 20}, 1), (IntPoint{30, 0}));
    EXPECT_EQ(ClipEdgeIntersection({30, 20}, {30, 90}, 3), (IntPoint{30, 50}));
    EXPECT_EQ(ClipEdgeIntersection({90, 7}, {110, 7}, 0), (IntPoint{100, 7}));
    // Rounded half away from zero from the single-precision crossing.
    EXPECT_EQ(ClipEdgeIntersection({90, 0}, {110, 3}, 0), (IntPoint{100, 2}));
}

TEST_F(ViewClipping, RingsThatVanishAddNoPart) {
    const Points rings{{-50, -50}, {-40, -50}, {-40, -40}, {10, 10}, {20, 10}, {20, 20}};
    const std::int32_t sizes[] = {3, 3};
    ClipPolygons(rings.data(), 6, sizes, 2);
    EXPECT_EQ(OutputParts(), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(g_clipOutput.PointCount(), 3);
}

// Concave, self-touching and self-crossing rings of thousands of vertices around and across the
// rectangle: every output point lies on or inside it, and the output is written only within
// what the buffer holds (AddressSanitizer watches the writes).
TEST_F(ViewClipping, RandomRingsStayWithinTheRectangleAndTheBuffer) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-400, 500);
    std::uniform_int_distribution<int> size(3, 4000);
    for (int round = 0; round < 60; ++round) {
        Points ring(static_cast<std::size_t>(size(random)));
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Zig-zags through the rectangle, with repeated points now and then.
            ring[i] = i > 0 && i % 7 == 0 ? ring[i - 1] : IntPoint{coordinate(random), coordinate(random) / 4};
        }
        ClipPolygon(ring.data(), static_cast<std::int32_t>(ring.size()));
        ASSERT_LE(g_clipOutput.PointCount(), g_clipOutput.PointCapacity());
        for (const IntPoint& p : OutputPoints()) {
            ASSERT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 50) << p.x << "," << p.y;
        }
    }
}

}  // namespace
}  // namespace Tavrik
