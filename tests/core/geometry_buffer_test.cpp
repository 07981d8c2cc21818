/*
 * Checks how the growable geometry buffer manages its storage, and how a borrowed shape is copied
 * into one. Capacity and count are separate: appending and reserving may enlarge the storage,
 * while setting a count only moves within it. Pointers from Points() refer to the current storage,
 * so a growing append can leave them dangling. The last two tests cover CopyTo, including sources
 * inside the target itself.
 */
#include "core/geometry_buffer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/shape_ref.h"

namespace {

using Tavrik::GeometryI;
using Tavrik::IntPoint;
using Tavrik::ShapeRef;

TEST(GeometryBuffer, AppendPointGrowsInStepsOfTen) {
    GeometryI g;
    EXPECT_EQ(g.PointCapacity(), 0);
    ASSERT_TRUE(g.AppendPoint(1, 2));
    EXPECT_EQ(g.PointCapacity(), 10);
    // Together with the first point this fills all 10 places, so the next append is the one that
    // must grow.
    for (int i = 1; i < 10; ++i) {
        ASSERT_TRUE(g.AppendPoint(i, -i));
    }
    EXPECT_EQ(g.PointCapacity(), 10);
    ASSERT_TRUE(g.AppendPoint(10, -10));
    EXPECT_EQ(g.PointCapacity(), 20);
    EXPECT_EQ(g.PointCount(), 11);
    EXPECT_EQ(g.Points()[0], (IntPoint{1, 2}));
    EXPECT_EQ(g.Points()[10], (IntPoint{10, -10}));
}

// A ring of many points, appended one by one as assembly does, is copied a logarithmic number of
// times: a damaged cell whose counts make rings long must not make its walk quadratic.
TEST(GeometryBuffer, LongRunsOfAppendsGrowGeometrically) {
    GeometryI g;
    // Steps of ten would need 10,000 growths for this run. Doubling from 10 reaches 163,840 with
    // the 15th, which fits both limits below: few copies, and at most twice the space needed.
    int growths = 0;
    std::int32_t capacity = 0;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(g.AppendPoint(i, i));
        if (g.PointCapacity() != capacity) {
            ++growths;
            capacity = g.PointCapacity();
        }
    }
    EXPECT_LE(growths, 16);
    EXPECT_LE(g.PointCapacity(), 2 * 100000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(g.AddPart(i));
    }
    EXPECT_LE(g.PartCapacity(), 2 * 1000);
    EXPECT_EQ(g.Points()[99999], (IntPoint{99999, 99999}));
}

TEST(GeometryBuffer, AppendPointsAndPartsGrowByTheirSteps) {
    GeometryI g;
    const std::vector<IntPoint> pts{{1, 1}, {2, 2}, {3, 3}};
    ASSERT_TRUE(g.AppendPoints(pts.data(), 3));
    // A bulk append to an empty buffer makes room for the new points and 9 more.
    EXPECT_EQ(g.PointCapacity(), 3 + 9);
    // A count of 0 succeeds without effect, while a negative count or a null source is refused and
    // leaves the points alone.
    ASSERT_TRUE(g.AppendPoints(pts.data(), 0));
    EXPECT_FALSE(g.AppendPoints(pts.data(), -1));
    EXPECT_FALSE(g.AppendPoints(nullptr, 2));
    EXPECT_EQ(g.PointCount(), 3);

    ASSERT_TRUE(g.AddPart(2));
    // Part sizes grow in threes at first: capacity 3 for the first three, 6 from the fourth on.
    EXPECT_EQ(g.PartCapacity(), 3);
    ASSERT_TRUE(g.AddPart(1));
    ASSERT_TRUE(g.AddPart(4));
    ASSERT_TRUE(g.AddPart(5));
    EXPECT_EQ(g.PartCapacity(), 6);
    EXPECT_EQ(g.PartCount(), 4);
    EXPECT_EQ(g.PartSizes()[3], 5);
}

TEST(GeometryBuffer, AppendPointsFromItsOwnPointsSurvivesGrowth) {
    GeometryI g;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(g.AppendPoint(i, i * 10));
    }
    ASSERT_EQ(g.PointCapacity(), 10);
    // The buffer is full and the source lies inside it, so the old storage may only be released
    // after the points have been copied from it.
    ASSERT_TRUE(g.AppendPoints(g.Points() + 2, 8));  // forces a reallocation
    ASSERT_EQ(g.PointCount(), 18);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.Points()[10 + i], (IntPoint{i + 2, (i + 2) * 10}));
    }
}

TEST(GeometryBuffer, ReserveGrowsExactlyAndNeverShrinks) {
    GeometryI g;
    ASSERT_TRUE(g.Reserve(7, 2));
    // Reserve allocates just what is asked, without the extra room that appending adds.
    EXPECT_EQ(g.PointCapacity(), 7);
    EXPECT_EQ(g.PartCapacity(), 2);
    EXPECT_EQ(g.PointCount(), 0);
    // Smaller and negative requests succeed and change nothing.
    ASSERT_TRUE(g.Reserve(3, -1));
    EXPECT_EQ(g.PointCapacity(), 7);
    EXPECT_EQ(g.PartCapacity(), 2);
    ASSERT_TRUE(g.AppendPoint(4, 5));
    ASSERT_TRUE(g.Reserve(50, 0));
    EXPECT_EQ(g.PointCapacity(), 50);
    EXPECT_EQ(g.Points()[0], (IntPoint{4, 5}));
}

TEST(GeometryBuffer, SetCountsStayWithinCapacity) {
    GeometryI g;
    ASSERT_TRUE(g.Reserve(4, 2));
    // Reserved places can be written before they are counted; SetPointCount then makes them part
    // of the geometry.
    g.Points()[0] = {1, 1};
    EXPECT_TRUE(g.SetPointCount(4));
    // A count beyond the capacity or below 0 is refused, and the previous count stays.
    EXPECT_FALSE(g.SetPointCount(5));
    EXPECT_FALSE(g.SetPartCount(-1));
    EXPECT_EQ(g.PointCount(), 4);
    g.Clear();
    EXPECT_EQ(g.PointCount(), 0);
    // Clear drops the content but keeps the storage for reuse.
    EXPECT_EQ(g.PointCapacity(), 4);
}

TEST(GeometryBuffer, MoveTransfersOwnership) {
    GeometryI a;
    ASSERT_TRUE(a.AppendPoint(3, 4));
    GeometryI b(std::move(a));
    // The source of a move must be a valid empty buffer that no longer refers to the storage, or
    // both would free it.
    EXPECT_EQ(a.PointCount(), 0);
    EXPECT_EQ(a.Points(), nullptr);
    EXPECT_EQ(b.PointCount(), 1);
    GeometryI c;
    ASSERT_TRUE(c.AppendPoint(9, 9));
    // The target already has storage of its own, and its former content must be replaced.
    c = std::move(b);
    EXPECT_EQ(c.Points()[0], (IntPoint{3, 4}));
}

TEST(ShapeCopy, ReplacesContentAndDropsSinglePartSizes) {
    const std::vector<IntPoint> pts{{0, 0}, {5, 0}, {5, 5}, {1, 1}, {2, 2}};
    const std::vector<std::int32_t> sizes{3, 2};
    GeometryI g;
    // Earlier content that the copy must replace, not extend.
    ASSERT_TRUE(g.AppendPoint(99, 99));
    ASSERT_TRUE(g.AddPart(1));

    const ShapeRef twoParts{2, 5, 2, sizes.data(), pts.data()};
    ASSERT_TRUE(twoParts.CopyTo(g));
    EXPECT_EQ(g.PointCount(), 5);
    ASSERT_EQ(g.PartCount(), 2);
    EXPECT_EQ(g.PartSizes()[1], 2);
    EXPECT_EQ(g.Points()[4], (IntPoint{2, 2}));

    // One part covering all points needs no sizes, so its count is stored as 0 although a size
    // array is given.
    const ShapeRef single{2, 3, 1, sizes.data(), pts.data()};
    ASSERT_TRUE(single.CopyTo(g));
    EXPECT_EQ(g.PointCount(), 3);
    EXPECT_EQ(g.PartCount(), 0);
}

TEST(ShapeCopy, RefusesItsOwnStorage) {
    GeometryI g;
    ASSERT_TRUE(g.AppendPoint(1, 1));
    ASSERT_TRUE(g.AppendPoint(2, 2));
    // The view starts at the buffer's own first point, so source and target are the same storage.
    // The copy is refused and the content kept.
    EXPECT_FALSE(g.View(2).CopyTo(g));
    EXPECT_EQ(g.PointCount(), 2);

    // A view of a later stretch of the same buffer copies safely.
    ASSERT_TRUE(g.AppendPoint(3, 3));
    // Source and target overlap: points 1 and 2 move to places 0 and 1, so place 1 must be read
    // before it is overwritten.
    const ShapeRef tail{2, 2, 0, nullptr, g.Points() + 1};
    ASSERT_TRUE(tail.CopyTo(g));
    ASSERT_EQ(g.PointCount(), 2);
    EXPECT_EQ(g.Points()[0], (IntPoint{2, 2}));
    EXPECT_EQ(g.Points()[1], (IntPoint{3, 3}));
}

}  // namespace
