/*
 * Checks a shape that refers to points and part sizes held elsewhere: when it is valid, its
 * bounds, and whether a position hits it. Kind 1 is points, 2 is lines and 3 is areas. Each shape
 * is built on local vectors that outlive it, as it holds raw pointers into them. Hit tests take a
 * tolerance in coordinate units, and a distance equal to it still hits.
 */
#include "core/shape_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tavrik::IntPoint;
using Tavrik::IntRect;
using Tavrik::ShapeRef;

TEST(ShapeValidity, Table) {
    // The rows give kind, point count, part count, part sizes and points. Sizes must add up to the
    // point count, so {2, 1} fails for 4 points. {3, 1} adds up, but its part of one point is
    // accepted for kind 1 alone.
    const std::vector<IntPoint> pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<std::int32_t> twoTwo{2, 2};
    const std::vector<std::int32_t> threeOne{3, 1};
    const std::vector<std::int32_t> twoOne{2, 1};
    const std::vector<std::int32_t> four{4};
    const struct {
        std::string name;
        ShapeRef shape;
        bool valid;
    } cases[] = {
        {"single point", {1, 1, 0, nullptr, pts.data()}, true},
        {"line of one point", {2, 1, 0, nullptr, pts.data()}, false},
        {"line of two points", {2, 2, 0, nullptr, pts.data()}, true},
        {"area ring of two points", {3, 2, 0, nullptr, pts.data()}, true},
        {"kind 0", {0, 2, 0, nullptr, pts.data()}, false},
        {"kind 4", {4, 2, 0, nullptr, pts.data()}, false},
        {"no points array", {1, 1, 0, nullptr, nullptr}, false},
        {"no points", {1, 0, 0, nullptr, pts.data()}, false},
        {"parts of two", {2, 4, 2, twoTwo.data(), pts.data()}, true},
        {"parts not adding up", {2, 4, 2, twoOne.data(), pts.data()}, false},
        {"line part of one point", {2, 4, 2, threeOne.data(), pts.data()}, false},
        {"area part of one point", {3, 4, 2, threeOne.data(), pts.data()}, false},
        {"point part of one point", {1, 4, 2, threeOne.data(), pts.data()}, true},
        {"parts without sizes", {2, 4, 2, nullptr, pts.data()}, false},
        {"one part counted", {2, 4, 1, four.data(), pts.data()}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shape.IsValid(), c.valid) << c.name;
    }
}

TEST(ShapeBounds, SmallestHoldingRectangle) {
    const std::vector<IntPoint> pts{{5, -2}, {1, 7}, {3, 3}};
    // The sides may come from different points: x from 1 to 5 and y from -2 to 7 here, with (3,3)
    // changing nothing. Without points the result is a default rectangle.
    EXPECT_EQ((ShapeRef{1, 3, 0, nullptr, pts.data()}.Bounds()), (IntRect{1, -2, 5, 7}));
    EXPECT_EQ((ShapeRef{1, 0, 0, nullptr, pts.data()}.Bounds()), IntRect{});
    EXPECT_EQ((ShapeRef{1, 3, 0, nullptr, nullptr}.Bounds()), IntRect{});
}

struct HitCase {
    IntPoint p;
    double tolerance;
    bool hit;
};

void ExpectHits(const ShapeRef& shape, const std::vector<HitCase>& cases) {
    for (const HitCase& c : cases) {
        EXPECT_EQ(shape.HitTest(c.p, c.tolerance), c.hit) << c.p.x << "," << c.p.y << " within " << c.tolerance;
    }
}

TEST(ShapeHitTest, Points) {
    const std::vector<IntPoint> pts{{100, 100}, {-50, 0}};
    // (103,104) lies 3 and 4 away, so exactly 5, and hits; (104,104) is about 5.66 away and
    // misses.
    ExpectHits({1, 2, 0, nullptr, pts.data()},
               {{{103, 104}, 5, true}, {{104, 104}, 5, false}, {{-50, 5}, 5, true}, {{100, 100}, 0, true}});
}

TEST(ShapeHitTest, LinesJoinPointsWithinEachPart) {
    // Two parts: (0,0)-(10,0) and (20,10)-(30,10). The gap between them is no segment.
    const std::vector<IntPoint> pts{{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    const std::vector<std::int32_t> sizes{2, 2};
    // (15,5) is about 7.07 from the nearest end on either side of the gap. (-3,0) lies beyond the
    // end of a segment, where the distance to the end point counts.
    const std::vector<HitCase> cases{
        {{5, 3}, 3, true}, {{5, 4}, 3, false}, {{25, 12}, 2, true}, {{15, 5}, 3, false}, {{-3, 0}, 3, true}};
    ExpectHits({2, 4, 2, sizes.data(), pts.data()}, cases);
    // As one part the gap is a segment.
    ExpectHits({2, 4, 0, nullptr, pts.data()}, {{{15, 5}, 3, true}});
}

TEST(ShapeHitTest, AreasByEdgeDistanceOrInside) {
    const std::vector<IntPoint> open{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The centre is 50 from every edge but hits by being inside; (101,101) is about 1.41 from the
    // corner, beyond its tolerance of 1.
    const std::vector<HitCase> square{
        {{50, 50}, 1, true},   {{-3, 50}, 3, true}, {{-4, 50}, 3, false},
        {{50, 103}, 3, true},  // near the closing edge of an open ring
        {{101, 101}, 1, false}, {{0, 0}, 0, true}};
    ExpectHits({3, 4, 0, nullptr, open.data()}, square);

    const std::vector<IntPoint> holed{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {40, 40}, {60, 40}, {60, 60}, {40, 60}};
    const std::vector<std::int32_t> sizes{4, 4};
    // A position inside both rings counts as outside the area, so (50,50) misses with tolerance 1
    // and hits with 10, its distance to the inner ring.
    ExpectHits({3, 8, 2, sizes.data(), holed.data()},
               {{{50, 50}, 1, false}, {{50, 50}, 10, true}, {{20, 20}, 1, true}, {{50, 38}, 2, true}});
    // Two parts without sizes make the shape invalid, so even (20,20), a hit above, now misses.
    ExpectHits({3, 8, 2, nullptr, holed.data()}, {{{20, 20}, 1, false}});
}

}  // namespace
