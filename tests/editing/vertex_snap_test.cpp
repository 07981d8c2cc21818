// The snap rules on index entries made by hand: the tolerance formula, a vertex within reach
// before an edge and an edge's start before its end, "≤" for cell targets against "<" for a
// correction edge alone, the ties, perpendiculars outside a segment, the corrections' own builder
// (closed rings, exact boxes) and unknown data sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/correction_snap_link.h"
#include "editing/vertex_snap_index.h"

namespace {

using Tavrik::IntPoint;
using Tavrik::IntRect;

constexpr double kSnapTolerance = 100;  // one metre
const std::string kCell = "CELL";

BoxedPoints MakeRun(std::vector<IntPoint> points, std::uint8_t kind = 2, std::int32_t margin = 0)
{
    BoxedPoints run;
    run.box = Tavrik::BoundingRect(points);
    run.box = {run.box.minX - margin, run.box.minY - margin, run.box.maxX + margin, run.box.maxY + margin};
    run.runPoints = std::move(points);
    run.runKind = kind;
    return run;
}

class VertexSnap : public testing::Test {
protected:
    VertexSnap() { state_.snapTolerance = kSnapTolerance; }

    CellSnapData& Cell() { return state_.snapIndex[kCell]; }
    CellSnapData& Corrections() { return state_.snapIndex[kCorrectionSnapName]; }
    SnapResult Snap(IntPoint cursor, const std::string& name = kCell)
    {
        return VertexSnapIndex::Snap(state_, name, cursor);
    }

    GeometryEditState state_;
};

void ExpectSnapped(const SnapResult& result, double x, double y, bool onSegment)
{
    EXPECT_TRUE(result.snapped);
    EXPECT_EQ(result.onSegment, onSegment);
    EXPECT_DOUBLE_EQ(result.point.x, x);
    EXPECT_DOUBLE_EQ(result.point.y, y);
}

void ExpectUnsnapped(const SnapResult& result, IntPoint cursor)
{
    EXPECT_FALSE(result.snapped);
    EXPECT_FALSE(result.onSegment);
    EXPECT_DOUBLE_EQ(result.point.x, cursor.x / 100.0);
    EXPECT_DOUBLE_EQ(result.point.y, cursor.y / 100.0);
    EXPECT_EQ(result.segmentStart, WorldPoint{});
    EXPECT_EQ(result.segmentEnd, WorldPoint{});
}

TEST(SnapTolerance, IsTwoMillimetresOfScreenInHundredthsOfAMetre)
{
    // 0.2 mm pixels at 0.01 pixels per metre (1:500,000): 2 mm are 10 pixels, 1000 m.
    EXPECT_NEAR(SnapToleranceFor(0.2f, 0.01), 100000.0, 0.01);
    EXPECT_NEAR(SnapToleranceFor(0.28f, 0.5), 2.0 / 0.28f / 0.5 * 100.0, 1e-9);
}

TEST_F(VertexSnap, ACellSegmentAtExactlyTheToleranceSnapsAndACorrectionAloneDoesNot)
{
    Cell().runs.push_back(MakeRun({{0, 0}, {10000, 0}}, 2, 100));
    const IntPoint cursor{5000, 100};  // 100 from the foot (5000, 0), 5000 from either end
    const SnapResult result = Snap(cursor);
    ExpectSnapped(result, 50, 0, true);
    EXPECT_EQ(result.segmentStart, (WorldPoint{0, 0}));
    EXPECT_EQ(result.segmentEnd, (WorldPoint{100, 0}));

    Cell().runs.clear();
    Corrections().runs.push_back(MakeRun({{0, -200}, {10000, 200}}));  // a box the cursor lies in
    Corrections().runs.back().runPoints = {{0, 0}, {10000, 0}};
    ExpectUnsnapped(Snap(cursor), cursor);
    ExpectSnapped(Snap({5000, 99}), 50, 0, true);
}

TEST_F(VertexSnap, TiesGoToTheCell)
{
    // A cell edge along y = 0 and a correction edge along y = 100; the cursor halfway.
    Cell().runs.push_back(MakeRun({{0, 0}, {10000, 0}}, 2, 100));
    Corrections().runs.push_back(MakeRun({{0, 100}, {10000, 100}}));
    Corrections().runs.back().box = {0, 0, 10000, 200};
    ExpectSnapped(Snap({4000, 50}), 40, 0, true);
    ExpectSnapped(Snap({4000, 51}), 40, 1, true);  // nearer the correction: it wins

    // Vertices: a cell point and a correction point 30 away on either side.
    state_.snapIndex.clear();
    Cell().points = {{1000, 1000}};
    Corrections().points = {{1060, 1000}};
    ExpectSnapped(Snap({1030, 1000}), 10, 10, false);
    ExpectSnapped(Snap({1031, 1000}), 10.6, 10, false);
}

// A buoy beside a depth contour: a vertex within reach (a point feature or a correction vertex)
// is taken before any edge, however near the edge or its ends lie. With none within reach the
// nearest edge gives its start when that is within reach, else its end, else the foot.
TEST_F(VertexSnap, AVertexWithinReachComesBeforeTheEdgeWhoseStartComesBeforeItsEnd)
{
    Cell().runs.push_back(MakeRun({{0, 0}, {10000, 0}}, 2, 100));
    Cell().points = {{5000, 60}, {9930, 40}};
    // The point feature under the cursor, the edge 60 away.
    ExpectSnapped(Snap({5000, 60}), 50, 0.6, false);
    // Both ends and the point feature out of reach: the foot.
    const SnapResult foot = Snap({3000, 40});
    ExpectSnapped(foot, 30, 0, true);
    EXPECT_EQ(foot.segmentEnd, (WorldPoint{100, 0}));
    // Within reach of the start only: the start, though the foot is nearer.
    ExpectSnapped(Snap({50, 40}), 0, 0, true);
    // The end 41 away and the point feature 58 away: the point feature all the same.
    ExpectSnapped(Snap({9960, -10}), 99.3, 0.4, false);
    // The end alone within reach: the end, with its edge.
    state_.snapIndex.clear();
    Cell().runs.push_back(MakeRun({{0, 0}, {10000, 0}}, 2, 100));
    const SnapResult end = Snap({9960, -10});
    ExpectSnapped(end, 100, 0, true);
    EXPECT_EQ(end.segmentStart, (WorldPoint{0, 0}));
    // Both ends of a short edge within reach: the start, though the end is nearer.
    state_.snapIndex.clear();
    Cell().runs.push_back(MakeRun({{0, 0}, {120, 0}}, 2, 100));
    ExpectSnapped(Snap({80, 10}), 0, 0, true);  // the start 81 away, the end 41
    // A correction vertex within reach wins over the edge's end, though the end is nearer.
    Corrections().points = {{100, 95}};
    ExpectSnapped(Snap({110, 20}), 1, 0.95, false);
}

TEST_F(VertexSnap, APerpendicularOutsideEverySegmentDoesNotSnapToTheLine)
{
    Cell().runs.push_back(MakeRun({{0, 0}, {10000, 0}}, 2, 100));
    // Beyond the end, 20 from the end point: no foot inside the segment and no point target.
    ExpectUnsnapped(Snap({10020, 0}), {10020, 0});
    // Degenerate segments are passed over.
    Cell().runs[0].runPoints = {{0, 0}, {0, 0}, {10000, 0}};
    ExpectSnapped(Snap({5000, 10}), 50, 0, true);
}

TEST_F(VertexSnap, PointsAreFoundOnlyWithinTheToleranceWindow)
{
    Cell().points = {{-5000, 0}, {0, 100}, {0, 101}, {101, 0}, {3000, 0}};
    ExpectSnapped(Snap({0, 0}), 0, 1, false);
    ExpectUnsnapped(Snap({1500, 0}), {1500, 0});
    ExpectSnapped(Snap({2950, 10}), 30, 0, false);
}

TEST_F(VertexSnap, AnUnknownDataSetFallsBackToTheCorrectionVertices)
{
    Corrections().points = {{200, 200}};
    Corrections().runs.push_back(MakeRun({{0, 0}, {10000, 0}}));
    ExpectSnapped(Snap({250, 250}, "NOWHERE"), 2, 2, false);
    ExpectUnsnapped(Snap({5000, 0}, "NOWHERE"), {5000, 0});  // correction edges need a data set
    state_.snapIndex.clear();
    ExpectUnsnapped(Snap({250, 250}, "NOWHERE"), {250, 250});
}

TEST(CorrectionSnapIndex, ClosesAreaRingsAndKeepsExactBoxes)
{
    SetCorrectionShapeReader([](std::vector<CorrectionShape>& shapes) {
        shapes = {{1, {{500, 500}, {-500, 7}}},
                  {2, {{0, 0}, {10000, 0}}},  // a horizontal line: a box of zero height
                  {3, {{20000, 0}, {30000, 0}, {30000, 10000}}},
                  {4, {{1, 1}}},
                  {3, {}}};
        return true;
    });
    GeometryEditState state;
    state.snapTolerance = kSnapTolerance;
    VertexSnapIndex::AddCorrections(state);
    SetCorrectionShapeReader({});
    ASSERT_TRUE(VertexSnapIndex::Contains(state, kCorrectionSnapName));
    const CellSnapData& data = state.snapIndex.at(kCorrectionSnapName);
    EXPECT_EQ(data.points, (std::vector<IntPoint>{{-500, 7}, {500, 500}}));
    ASSERT_EQ(data.runs.size(), 3u);
    EXPECT_EQ(data.runs[0].box, (IntRect{0, 0, 10000, 0}));
    EXPECT_EQ(data.runs[1].runPoints.size(), 4u);
    EXPECT_EQ(data.runs[1].runPoints.back(), (IntPoint{20000, 0}));
    EXPECT_EQ(data.runs[1].runKind, 3);
    EXPECT_TRUE(data.runs[2].runPoints.empty());

    state.snapIndex[kCell];
    // Only a cursor on the line's y is tested against it.
    ExpectSnapped(VertexSnapIndex::Snap(state, kCell, {5000, 0}), 50, 0, true);
    ExpectUnsnapped(VertexSnapIndex::Snap(state, kCell, {5000, 1}), {5000, 1});
    // The closing edge of the area, from (30000, 10000) back to (20000, 0).
    const SnapResult closing = VertexSnapIndex::Snap(state, kCell, {25000, 5050});
    ExpectSnapped(closing, 250.25, 50.25, true);
    EXPECT_EQ(closing.segmentStart, (WorldPoint{300, 100}));
}

TEST(CorrectionSnapIndex, AStoreThatCannotBeReadGetsNoEntry)
{
    GeometryEditState state;
    VertexSnapIndex::AddCorrections(state);  // no reader installed
    EXPECT_FALSE(VertexSnapIndex::Contains(state, kCorrectionSnapName));
    SetCorrectionShapeReader([](std::vector<CorrectionShape>&) { return false; });
    VertexSnapIndex::AddCorrections(state);
    SetCorrectionShapeReader({});
    EXPECT_FALSE(VertexSnapIndex::Contains(state, kCorrectionSnapName));
}

}  // namespace
