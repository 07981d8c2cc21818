// Rounding, tolerance, exact orientation, distances, point-in-ring and segment tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/exact_sign.h"
#include "core/int_geometry.h"
#include "core/point_in_polygon.h"
#include "core/rounding.h"

namespace {

using Tavrik::IntPoint;
using Tavrik::IntRect;

TEST(Rounding, HalvesGoAwayFromZero) {
    const struct {
        float in;
        std::int32_t out;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {0.49f, 0}, {-0.49f, 0}, {0.0f, 0}, {-0.0f, 0}, {1.5f, 2}, {-1.5f, -2},
                 {7.0f, 7}, {-7.0f, -7}, {123456.5f, 123457}};
    for (const auto& c : cases) {
        // Both spellings of the function are held to the same table, so callers may use either
        // without a change in pixel-level results.
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(Tavrik::RoundToInt(c.in), c.out) << c.in;
    }
}

// A cast of an out-of-range double to int32 is undefined in C++, so the function has to clamp
// before it converts. NaN has no nearest integer and comes back as 0.
TEST(Rounding, DoublesOutsideInt32Saturate) {
    EXPECT_EQ(Tavrik::RoundHalfAway(3e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Tavrik::RoundHalfAway(-3e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Tavrik::RoundHalfAway(std::nan("")), 0);
    // These two land exactly on the int32 limits by rounding: -2147483648.4 drops its fraction to
    // reach the minimum, and the tie 2147483646.5 goes up to the maximum. Doubles of this size
    // still hold the fraction.
    EXPECT_EQ(Tavrik::RoundHalfAway(-2147483648.4), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Tavrik::RoundHalfAway(2147483646.5), 2147483647);
}

// The comparison accepts a first value that exceeds the second by a small tolerance. An excess of
// 5e-7 passes and one of 2e-6 fails, so the tolerance must stay between the two.
TEST(Rounding, LessOrNear) {
    EXPECT_TRUE(Tavrik::LessOrNear(1.0, 1.0000005));
    EXPECT_TRUE(Tavrik::LessOrNear(1.0000005, 1.0));
    EXPECT_TRUE(Tavrik::LessOrNear(1.0, 2.0));
    EXPECT_FALSE(Tavrik::LessOrNear(1.0, 0.99));
    EXPECT_FALSE(Tavrik::LessOrNear(1.0, 1.0 - 2e-6));
}

// The exact value of a*d - b*c for integer-valued doubles below 2^53.
int ReferenceSign(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    // Inputs below 2^53 give products below 2^106 and a difference below 2^107, so the 128-bit
    // arithmetic cannot overflow.
    const __int128 v = static_cast<__int128>(a) * d - static_cast<__int128>(b) * c;
    return (v > 0) - (v < 0);
}

TEST(ExactSign, ProductsBeyondDoublePrecision) {
    const double big = 4294967296.0;  // 2^32, the size of an int32 difference
    // (2^32-1)(2^32-5) - (2^32-3)^2 = -4: a plain double evaluation gives 0.
    EXPECT_EQ(Tavrik::SignOfDeterminant(big - 1, big - 3, big - 3, big - 5), -1);
    // The columns of the case above are swapped, which negates the determinant: (2^32-3)^2 -
    // (2^32-1)(2^32-5) = +4.
    EXPECT_EQ(Tavrik::SignOfDeterminant(big - 3, big - 1, big - 5, big - 3), 1);
    EXPECT_EQ(Tavrik::SignOfDeterminant(big - 1, big - 1, big - 1, big - 1), 0);
    // The arguments are a, b, c, d of a*d - b*c. Here that is 0*0 - 5*3 = -15, and the next line
    // gives 2*(-3) - 0*7 = -6, so a zero factor on either side is covered.
    EXPECT_EQ(Tavrik::SignOfDeterminant(0, 5, 3, 0), -1);
    EXPECT_EQ(Tavrik::SignOfDeterminant(2, 0, 7, -3), -1);
    EXPECT_EQ(Tavrik::SignOfDeterminant(0, 0, 7, -3), 0);
    // A NaN yields 0, the same answer as a determinant that really is zero, so callers cannot tell
    // the two apart by the result.
    EXPECT_EQ(Tavrik::SignOfDeterminant(std::nan(""), 1, 1, 1), 0);
}

// The fixed seed repeats the same inputs on each run with a given standard library, so a failure
// can be reproduced.
TEST(ExactSign, AgreesWithWideIntegersOnRandomInputs) {
    std::mt19937_64 random(20261212);
    // The range of 4 produces many true zeros, 2^33 lies just above the size of int32 differences,
    // and 2^53 - 1 is the largest bound at which the integers still convert to double exactly.
    const std::int64_t ranges[] = {4, 1000, std::int64_t{1} << 33, (std::int64_t{1} << 53) - 1};
    for (const std::int64_t range : ranges) {
        std::uniform_int_distribution<std::int64_t> value(-range, range);
        for (int i = 0; i < 20000; ++i) {
            const std::int64_t a = value(random), b = value(random), c = value(random);
            // Make every fourth determinant nearly or exactly zero.
            const __int128 nearZero = a != 0 ? static_cast<__int128>(b) * c / a + (i % 3) - 1 : 0;
            // With a=3, b=5, c=6 the quotient is 10, and i = 0, 4, 8 add -1, 0, 1. So d is 9, 10
            // or 11 and the determinant -3, 0 or 3. The range check drops quotients too large for
            // an exact double, as happens when a is small.
            const bool useNearZero = i % 4 == 0 && a != 0 && nearZero >= -range && nearZero <= range;
            const std::int64_t d = useNearZero ? static_cast<std::int64_t>(nearZero) : value(random);
            const int expected = ReferenceSign(a, b, c, d);
            ASSERT_EQ(Tavrik::SignOfDeterminant(double(a), double(b), double(c), double(d)), expected)
                << a << " " << b << " " << c << " " << d;
            // Scaling a row by a power of two keeps the sign; extreme exponents test the
            // products that overflow or underflow a double.
            ASSERT_EQ(Tavrik::SignOfDeterminant(std::ldexp(double(a), 900), std::ldexp(double(b), 900),
                                                std::ldexp(double(c), -1000), std::ldexp(double(d), -1000)),
                      expected);
        }
    }
}

TEST(DistanceToSegment, NearestOfInteriorAndEnds) {
    const struct {
        IntPoint p, a, b;
        // Expected distances: a point beyond an end is measured to that end, so (-3,4) and (13,4)
        // are both 5 by the 3-4-5 triangle. A segment of zero length acts as a point. For the
        // slanted segment the foot is (-5,5), hence sqrt(50).
        double distance;
    } cases[] = {
        {{5, 5}, {0, 0}, {10, 0}, 5},  {{-3, 4}, {0, 0}, {10, 0}, 5}, {{13, 4}, {0, 0}, {10, 0}, 5},
        {{3, 4}, {0, 0}, {0, 0}, 5},   {{0, 0}, {0, 0}, {10, 0}, 0},  {{10, 7}, {0, 0}, {10, 0}, 7},
        {{0, 0}, {-10, 0}, {10, 20}, std::sqrt(50.0)},
        // Int32 extremes do not overflow.
        {{2147483647, 2147483647}, {-2147483647 - 1, 2147483647}, {-2147483647 - 1, 2147483647}, 4294967295.0},
    };
    for (const auto& c : cases) {
        // Near 4294967295 neighbouring doubles are about 5e-7 apart, so for the int32 extremes a
        // tolerance of 1e-9 demands the exact value.
        EXPECT_NEAR(c.p.DistanceToSegment(c.a, c.b), c.distance, 1e-9) << c.p.x << "," << c.p.y;
    }
}

const std::vector<IntPoint> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// The first point is repeated at the end, which adds an edge of zero length. The answers must
// match those for the open ring.
const std::vector<IntPoint> kClosedSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

TEST(PointInPolygon, InsideOutsideAndBoundary) {
    const struct {
        double x, y;
        // A point on the border counts as not inside and sets the boundary flag instead. (10.5,10)
        // lies on the line of the top edge but past its end, so being collinear is not enough for
        // the flag.
        bool inside, boundary;
    } cases[] = {
        {5, 5, true, false},   {10, 5, false, true},  {0, 0, false, true},   {11, 5, false, false},
        {5, 0, false, true},   {5, 10, false, true},  {0, 5, false, true},   {-1, 5, false, false},
        {5, -1, false, false}, {0.5, 9.5, true, false}, {10, 10, false, true}, {10.5, 10, false, false},
    };
    for (const auto* ring : {&kSquare, &kClosedSquare}) {
        for (const auto& c : cases) {
            // Starting from the opposite of the expected value proves that the call writes the
            // flag in both directions, not just when it is true.
            bool boundary = !c.boundary;
            EXPECT_EQ(Tavrik::PointInPolygon(c.x, c.y, ring->data(), static_cast<std::int32_t>(ring->size()), &boundary),
                      c.inside)
                << c.x << "," << c.y << " of " << ring->size();
            EXPECT_EQ(boundary, c.boundary) << c.x << "," << c.y;
        }
    }
    // A ring of zero points contains nothing, and the flag must still be cleared from true.
    bool boundary = true;
    EXPECT_FALSE(Tavrik::PointInPolygon(5, 5, kSquare.data(), 0, &boundary));
    EXPECT_FALSE(boundary);
}

TEST(PointInPolygon, ExactNearLongEdges) {
    // The edge from (-2^31+1, -2^31+3) to (2^31-1, 2^31-1) passes (0, 1); (1, 2) lies a hair
    // above it, where a plain double determinant reads 0.
    const std::vector<IntPoint> ring{{-2147483647, -2147483645}, {2147483647, 2147483647}, {-2147483647, 2147483647}};
    bool boundary = false;
    EXPECT_FALSE(Tavrik::PointInPolygon(0, 1, ring.data(), 3, &boundary));
    EXPECT_TRUE(boundary);
    // At x = 1 the edge is at y = 2 - 1/(2^31-1), about 5e-10 below the point. The determinant is
    // 2, left over from products near 2^63, where doubles are at least 1024 apart.
    EXPECT_TRUE(Tavrik::PointInPolygon(1, 2, ring.data(), 3, &boundary));
    EXPECT_FALSE(boundary);
    EXPECT_FALSE(Tavrik::PointInPolygon(1, 1, ring.data(), 3, &boundary));
    EXPECT_FALSE(boundary);
}

TEST(PointInParts, EvenOddOverRings) {
    // The rings lie back to back in one array and the sizes split it: points 0 to 3 are the outer
    // square, 4 to 7 the square inside it.
    const std::vector<IntPoint> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {6, 4}, {6, 6}, {4, 6}};
    const std::vector<std::int32_t> sizes{4, 4};
    // (5,5) lies in both rings, an even number, so it is outside. Passing a count of 1 further
    // down leaves just the outer ring, and the same point is inside.
    EXPECT_FALSE(Tavrik::PointInParts(5, 5, pts.data(), sizes.data(), 2));
    EXPECT_TRUE(Tavrik::PointInParts(1, 1, pts.data(), sizes.data(), 2));
    EXPECT_FALSE(Tavrik::PointInParts(11, 1, pts.data(), sizes.data(), 2));
    EXPECT_TRUE(Tavrik::PointInParts(5, 5, pts.data(), sizes.data(), 1));
    EXPECT_FALSE(Tavrik::PointInParts(5, 5, pts.data(), sizes.data(), 0));
    EXPECT_FALSE(Tavrik::PointInParts(5, 5, nullptr, sizes.data(), 2));
}

TEST(SegmentIntersection, CrossingsTouchesAndOverlaps) {
    const struct {
        IntPoint p1, p2, q1, q2;
        // 0 means no common point, 1 a single one and 2 a collinear overlap. Collinear segments
        // that share just an end give 1, while four equal points give 2.
        int result;
        // True when the segments cross at a point interior to both. A touch at an end, as where
        // (5,-5)-(5,0) meets the middle of the other segment, is not proper.
        bool proper;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, true},
        {{0, 0}, {10, 0}, {10, 0}, {20, 5}, 1, false},
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, 2, false},
        {{0, 0}, {10, 0}, {10, 0}, {20, 0}, 1, false},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, false},
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, 0, false},
        {{0, 0}, {10, 0}, {2, 0}, {8, 0}, 2, false},
        {{0, 0}, {10, 0}, {5, -5}, {5, 0}, 1, false},
        {{0, 0}, {10, 0}, {5, 1}, {6, 5}, 0, false},
        {{20, 0}, {10, 0}, {0, 0}, {10, 0}, 1, false},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, 2, false},
    };
    for (const auto& c : cases) {
        bool proper = !c.proper;
        EXPECT_EQ(c.p1.SegmentIntersection(c.p2, c.q1, c.q2, &proper), c.result)
            << c.p1.x << "," << c.p1.y << "-" << c.p2.x << "," << c.p2.y << " / " << c.q1.x << "," << c.q1.y << "-"
            << c.q2.x << "," << c.q2.y;
        EXPECT_EQ(proper, c.proper);
        // The answer does not depend on which segment asks.
        EXPECT_EQ(c.q1.SegmentIntersection(c.q2, c.p1, c.p2), c.result);
    }
}

TEST(RectTests, PolylineAndPath) {
    // The numbers are smallest x, smallest y, largest x, largest y, the order that the
    // BoundingRect check relies on too.
    const IntRect r{0, 0, 10, 10};
    const std::vector<IntPoint> across{{-5, 5}, {15, 5}};
    // The first vertex sits on the rectangle's corner and counts as a hit, though the line then
    // leads away. alongEdge differs in that both its vertices lie outside.
    const std::vector<IntPoint> fromCorner{{10, 10}, {20, 20}};
    const std::vector<IntPoint> beside{{-5, -5}, {-1, 20}};
    // The bounding box of this segment overlaps the rectangle, yet at x = 0 the line is already at
    // y = 13, past the corner (0,10). A box test alone would report a hit.
    const std::vector<IntPoint> diagonalMiss{{-5, 8}, {3, 16}};
    // Both ends lie outside, but the line enters at (0,3) and leaves at (3,0).
    const std::vector<IntPoint> diagonalCut{{-5, 8}, {8, -5}};
    const std::vector<IntPoint> alongEdge{{-5, 0}, {15, 0}};
    EXPECT_TRUE(r.IntersectsPolyline(across.data(), 2));
    EXPECT_TRUE(r.IntersectsPolyline(fromCorner.data(), 2));
    EXPECT_FALSE(r.IntersectsPolyline(beside.data(), 2));
    EXPECT_FALSE(r.IntersectsPolyline(diagonalMiss.data(), 2));
    EXPECT_TRUE(r.IntersectsPolyline(diagonalCut.data(), 2));
    EXPECT_FALSE(r.IntersectsPolyline(alongEdge.data(), 2)) << "touching an edge from outside is no crossing";
    EXPECT_FALSE(r.IntersectsPolyline(nullptr, 2));

    const std::vector<IntPoint> surround{{-10, -10}, {20, -10}, {20, 20}, {-10, 20}};
    // No edge of this path touches the rectangle. As a closed path it encloses it and so
    // intersects; as an open line it does not.
    EXPECT_TRUE(r.IntersectsPath(surround.data(), 4, true));
    EXPECT_FALSE(r.IntersectsPath(surround.data(), 4, false));
    // Only the closing segment crosses.
    const std::vector<IntPoint> hook{{-5, 5}, {-5, 20}, {20, 20}, {20, 5}};
    EXPECT_FALSE(r.IntersectsPath(hook.data(), 4, false));
    EXPECT_TRUE(r.IntersectsPath(hook.data(), 4, true));
}

TEST(RectTests, PartsAndBounds) {
    const IntRect r{0, 0, 10, 10};
    // A ring far away, then a ring surrounding the rectangle with a hole inside it.
    const std::vector<IntPoint> pts{{50, 50}, {60, 50}, {60, 60},  {-20, -20}, {30, -20},
                                    {30, 30}, {-20, 30}, {-10, -10}, {20, -10},  {20, 20}, {-10, 20}};
    const std::vector<std::int32_t> outerOnly{3, 4};
    const std::vector<std::int32_t> withHole{3, 4, 4};
    EXPECT_TRUE(r.IntersectsParts(pts.data(), outerOnly.data(), 2, true));
    // The runs are not joined to each other: a segment from (60,60), the end of the first, to
    // (-20,-20), the start of the second, would cut the rectangle along its diagonal and make this
    // true.
    EXPECT_FALSE(r.IntersectsParts(pts.data(), outerOnly.data(), 2, false));
    EXPECT_FALSE(r.IntersectsParts(pts.data(), withHole.data(), 3, true)) << "the rectangle lies in the hole";
    EXPECT_FALSE(r.IntersectsParts(pts.data(), withHole.data(), 0, true));
    // The second run lies wholly within the rectangle, so it must be found without crossing an
    // edge.
    const std::vector<IntPoint> inside{{50, 50}, {60, 50}, {5, 5}, {6, 6}};
    const std::vector<std::int32_t> twoRuns{2, 2};
    EXPECT_TRUE(r.IntersectsParts(inside.data(), twoRuns.data(), 2, false));

    // Each side comes from its own minimum or maximum: left 1 and bottom 7 from (1,7), top -2 and
    // right 5 from (5,-2). No points give a default rectangle.
    EXPECT_EQ(Tavrik::BoundingRect(std::vector<IntPoint>{{5, -2}, {1, 7}, {3, 3}}), (IntRect{1, -2, 5, 7}));
    EXPECT_EQ(Tavrik::BoundingRect(std::vector<IntPoint>{}), IntRect{});
}

}  // namespace
