// Snapping on a converted real cell and on a correction store: a cursor near a vertex of a
// charted line lands exactly on that vertex, near the middle of a long edge exactly on the edge,
// near a buoy exactly on the buoy, near a sounding only when soundings are targets; the same for
// a correction; and the choice of the cell to index among the Chart 1 cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing/correction_snap_link.h"
#include "editing/identify_search.h"
#include "core/view_transform.h"
#include "editing/vertex_snap_index.h"
#include "overlays/correction_snap_reader.h"
#include "overlays/correction_store.h"
#include "portrayal/view/render_thread.h"
#include "store/oec_cell_store.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"
#include "store/workspace_link.h"
#include "tests/editing/real_cells_fixture.h"

namespace {

using namespace TavrikTest;
using Tavrik::IntPoint;
using Tavrik::IntRect;

constexpr double kTolerance = kRealCellsSnapTolerance;

double Length(const IntPoint& a, const IntPoint& b)
{
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

bool SamePoint(const WorldPoint& world, const IntPoint& fixed) { return world == WorldPoint{fixed.x / 100.0, fixed.y / 100.0}; }

// Distance in centimetres of a world point from the line through a and b.
double FromLine(const WorldPoint& p, const IntPoint& a, const IntPoint& b)
{
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return std::abs((p.x * 100 - a.x) * dy - (p.y * 100 - a.y) * dx) / std::hypot(dx, dy);
}

TEST_F(RealCells, LandsExactlyOnTheVerticesAndEdgesOfChartedLines)
{
    Index("US4MD81M");
    const auto& contours = ObjectsOf("US4MD81M", "DEPCNT");
    ASSERT_GT(contours.size(), 20u);
    std::size_t vertices = 0, edges = 0;
    for (const IdentifyHit& contour : contours) {
        const Tavrik::GeometryI& line = contour.geometry.Get();
        const IntPoint* p = line.Points();
        for (std::int32_t i = 1; i + 1 < line.PointCount() && vertices < 200; ++i) {
            // A vertex whose neighbours lie beyond the tolerance, so that it is the only end near.
            if (Length(p[i - 1], p[i]) < 3 * kTolerance || Length(p[i], p[i + 1]) < 3 * kTolerance) continue;
            // 50 cm into the angle of the two edges: beside either edge, not beyond its end.
            const double before = Length(p[i - 1], p[i]), after = Length(p[i], p[i + 1]);
            const double ax = (p[i - 1].x - p[i].x) / before + (p[i + 1].x - p[i].x) / after;
            const double ay = (p[i - 1].y - p[i].y) / before + (p[i + 1].y - p[i].y) / after;
            if (std::hypot(ax, ay) < 0.1) continue;  // nearly straight on: no inside to speak of
            const IntPoint inside{p[i].x + static_cast<std::int32_t>(50 * ax / std::hypot(ax, ay)),
                                  p[i].y + static_cast<std::int32_t>(50 * ay / std::hypot(ax, ay))};
            const SnapResult result = Snap("US4MD81M", inside);
            ASSERT_TRUE(result.snapped && result.onSegment) << contour.key.id;
            EXPECT_TRUE(SamePoint(result.point, p[i])) << contour.key.id << " vertex " << i;
            ++vertices;
            // The middle of the edge that follows, 50 cm aside.
            const IntPoint middle{(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2};
            const double length = Length(p[i], p[i + 1]);
            const IntPoint cursor{middle.x + static_cast<std::int32_t>(50 * -(p[i + 1].y - p[i].y) / length),
                                  middle.y + static_cast<std::int32_t>(50 * (p[i + 1].x - p[i].x) / length)};
            const SnapResult onEdge = Snap("US4MD81M", cursor);
            ASSERT_TRUE(onEdge.snapped && onEdge.onSegment);
            EXPECT_LT(FromLine(onEdge.point, p[i], p[i + 1]), 1.5) << "the foot lies on the edge";
            const bool sameEdge = (SamePoint(onEdge.segmentStart, p[i]) && SamePoint(onEdge.segmentEnd, p[i + 1])) ||
                                  (SamePoint(onEdge.segmentStart, p[i + 1]) && SamePoint(onEdge.segmentEnd, p[i]));
            EXPECT_TRUE(sameEdge) << contour.key.id << " edge " << i;
            ++edges;
        }
    }
    EXPECT_GT(vertices, 20u);
    EXPECT_EQ(edges, vertices);
}

TEST_F(RealCells, LandsOnPointFeaturesAndOnSoundingsOnlyWhenAsked)
{
    Index("US4MD81M");
    std::size_t exact = 0, buoys = 0;
    for (const IdentifyHit& buoy : ObjectsOf("US4MD81M", "BOYLAT")) {
        const IntPoint at = buoy.geometry.Get().Points()[0];
        const SnapResult result = Snap("US4MD81M", {at.x + 30, at.y + 40});
        ++buoys;
        ASSERT_TRUE(result.snapped);
        if (!result.onSegment) {
            EXPECT_TRUE(SamePoint(result.point, at)) << buoy.key.id;
            ++exact;
        }
    }
    EXPECT_GT(exact, buoys / 2) << "most buoys lie away from every edge";

    const auto& soundings = ObjectsOf("US4MD81M", "SOUNDG");
    ASSERT_GT(soundings.size(), 100u);
    GeometryEditState withDepths;
    withDepths.snapTolerance = kTolerance;
    withDepths.snapToDepth = true;
    ASSERT_TRUE(VertexSnapIndex::AddOecCell(withDepths, *library_.CellStore().GetCell("US4MD81M"), "US4MD81M",
                                            Extent("US4MD81M"), {}));
    EXPECT_GT(withDepths.snapIndex.at("US4MD81M").points.size(),
              state_.snapIndex.at("US4MD81M").points.size() + soundings.size() / 2);
    std::size_t onDepth = 0, offDepth = 0;
    for (std::size_t i = 0; i < soundings.size(); i += soundings.size() / 100) {
        const IntPoint at = soundings[i].geometry.Get().Points()[0];
        const SnapResult with = VertexSnapIndex::Snap(withDepths, "US4MD81M", {at.x + 30, at.y + 40});
        const SnapResult without = Snap("US4MD81M", {at.x + 30, at.y + 40});
        if (with.onSegment) continue;
        EXPECT_TRUE(SamePoint(with.point, at));
        ++onDepth;
        EXPECT_FALSE(SamePoint(without.point, at) && without.snapped) << "a sounding is no target";
        ++offDepth;
    }
    EXPECT_GT(onDepth, 50u);
    EXPECT_EQ(offDepth, onDepth);
}

TEST_F(RealCells, LandsExactlyOnACorrectionAndPrefersItWhenNearer)
{
    // A correction line along a charted contour, shifted 20 m north, and a correction point.
    const auto& contours = ObjectsOf("US4MD81M", "DEPCNT");
    ASSERT_FALSE(contours.empty());
    const Tavrik::GeometryI& contour = contours.front().geometry.Get();
    ASSERT_GE(contour.PointCount(), 2);
    std::vector<IntPoint> shifted(contour.Points(), contour.Points() + contour.PointCount());
    for (IntPoint& p : shifted) p.y += 2000;
    const std::int32_t line = AddCorrection(2, "实线", nullptr);
    const std::int32_t point = AddCorrection(1, "默认符号", nullptr);
    ASSERT_GT(line, 0);
    ASSERT_GT(point, 0);
    ASSERT_TRUE(SaveCorrectionGeometry(line, shifted));
    const IntPoint mark{shifted[0].x + 5000, shifted[0].y + 5000};
    ASSERT_TRUE(SaveCorrectionGeometry(point, {mark}));
    InstallCorrectionSnapReader();
    Index("US4MD81M");
    VertexSnapIndex::AddCorrections(state_);
    SetCorrectionShapeReader({});
    ClearCorrectionList();
    ASSERT_TRUE(VertexSnapIndex::Contains(state_, kCorrectionSnapName));

    const SnapResult onMark = Snap("US4MD81M", {mark.x + 30, mark.y - 40});
    EXPECT_TRUE(onMark.snapped);
    if (!onMark.onSegment) {
        EXPECT_TRUE(SamePoint(onMark.point, mark));
    }
    std::size_t checked = 0;
    for (std::size_t i = 0; i + 1 < shifted.size(); ++i) {
        const IntPoint& a = shifted[i];
        const IntPoint& b = shifted[i + 1];
        if (Length(a, b) < 3 * kTolerance) continue;
        // On the correction's edge (its box has no margin), 20 m from the contour's.
        const IntPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const SnapResult result = Snap("US4MD81M", middle);
        ASSERT_TRUE(result.snapped && result.onSegment);
        EXPECT_LT(FromLine(result.point, a, b), 1.5);
        EXPECT_TRUE(SamePoint(result.segmentStart, a) || SamePoint(result.segmentStart, b));
        // 30 cm before its vertex on the edge: exactly the vertex.
        const double length = Length(a, b);
        const SnapResult atVertex = Snap("US4MD81M", {b.x - static_cast<std::int32_t>(30 * (b.x - a.x) / length),
                                                       b.y - static_cast<std::int32_t>(30 * (b.y - a.y) / length)});
        EXPECT_TRUE(SamePoint(atVertex.point, b)) << i;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(RealCells, TheCellToIndexIsTheTopmostUnderTheCursor)
{
    const Tavrik::CellEntry* bottom = &Entry("AA5C1AB1");
    const Tavrik::CellEntry* overview = &Entry("AA4C1XMS");
    const Tavrik::CellEntry* detail = &Entry("AA5C1CDE");
    const IntRect box = Extent("AA5C1CDE");
    const IntPoint centre{box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2};
    const std::vector<const Tavrik::CellEntry*> items = {bottom, overview, detail};
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, items, centre), "AA5C1CDE");
    // Indexed with its real coverage, the cell under the cursor stays the choice.
    std::vector<Tavrik::GeometryI> coverage;
    {
        Tavrik::OECFile* cell = library_.CellStore().GetCell("AA5C1CDE");
        ASSERT_NE(cell, nullptr);
        Tavrik::OECFile::Feature feature;
        Tavrik::OECFile::AreaData area;
        Tavrik::OECFile::CoordBuffer coords;
        Tavrik::GeometryI ring;
        cell->ForEachCoverageArea(feature, area, coords, ring, [&](const Tavrik::GeometryI& found) {
            CopyGeometry(found, coverage.emplace_back());
            return true;
        }, {});
    }
    ASSERT_FALSE(coverage.empty());
    Index("AA5C1CDE", std::move(coverage));
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, items, centre), "AA5C1CDE");
    // Coverage far from the cursor: passed over for the overview below it.
    state_.snapIndex.clear();
    std::vector<Tavrik::GeometryI> corner(1);
    for (const IntPoint& p : {IntPoint{box.minX, box.minY}, IntPoint{box.minX + 100, box.minY},
                              IntPoint{box.minX + 100, box.minY + 100}, IntPoint{box.minX, box.minY + 100}})
        corner[0].AppendPoint(p.x, p.y);
    Index("AA5C1CDE", std::move(corner));
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, items, centre), "AA4C1XMS");
    // A cell that the workspace does not have locally is not loaded: passed over as well.
    struct OnlyOverviewLocal final : Tavrik::WorkspaceLink {
        bool IsFileLocal(const std::string& fileName) override { return fileName == "AA4C1XMS.oec"; }
        void MarkFileChanged(const std::string&) override {}
    } link;
    state_.snapIndex.clear();
    Tavrik::SetWorkspaceLink(&link);
    EXPECT_FALSE(library_.HasLoadedCell("AA5C1CDE.oec"));
    EXPECT_TRUE(library_.HasLoadedCell("AA4C1XMS.oec"));
    EXPECT_FALSE(library_.HasLoadedCell("NOSUCH.oec"));
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, items, centre), "AA4C1XMS");
    Tavrik::SetWorkspaceLink(nullptr);
    // The bottom item is chosen too where it alone lies under the cursor: a view of one chart
    // snaps to that chart.
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, {overview}, centre), "AA4C1XMS");
    const IntRect overviewBox = Extent("AA4C1XMS");
    ASSERT_GT(overviewBox.maxX, box.maxX + 1);
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, {overview, detail}, {box.maxX + 1, centre.y}),
              "AA4C1XMS");
    EXPECT_EQ(VertexSnapIndex::FindCellToIndex(state_, library_, {overview, detail}, {overviewBox.maxX + 1, centre.y}),
              "");
}

}  // namespace

namespace {

// The view's lowest item is snapped to like any other. Base maps are auxiliary charts, which are
// never the cell to index; the lowest chart cell of a view is its smallest-scale chart, and of a
// view of one chart that chart: passing it over would leave such a view without snapping.
TEST_F(RealCells, AViewOfOneChartSnapsToThatChart)
{
    const IntRect box = Extent("US4MD81M");
    ViewTransform view;
    view.width = 800;
    view.height = 600;
    view.snap = false;
    view.resolution = 1.0 / (20000 * 0.0002);  // 1:20,000 at 0.2 mm pixels
    view.CenterOn((box.minX / 2.0 + box.maxX / 2.0) / 100, (box.minY / 2.0 + box.maxY / 2.0) / 100);
    std::vector<const Tavrik::CellEntry*> items;
    library_.CellsForView(view, 0.2f, items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items.front()->name, "US4MD81M");

    const auto& contours = ObjectsOf("US4MD81M", "DEPCNT");
    ASSERT_FALSE(contours.empty());
    const IntPoint vertex = contours.front().geometry.Get().Points()[0];
    const IntPoint cursor{vertex.x + 30, vertex.y - 40};
    EXPECT_EQ(VertexSnapIndex::IndexUnderCursor(state_, library_, items, cursor), "US4MD81M");
    const SnapResult result = Snap("US4MD81M", cursor);
    EXPECT_TRUE(result.snapped);
    EXPECT_LE(std::hypot(result.point.x * 100 - cursor.x, result.point.y * 100 - cursor.y), 50.0 + 1e-9)
        << "at least as near as the contour's end point";
}

TEST_F(RealCells, AMouseMoveIndexesEveryCellUnderTheCursorOnce)
{
    const std::vector<const Tavrik::CellEntry*> items = {&Entry("AA5C1AB1"), &Entry("AA4C1XMS"), &Entry("AA5C1CDE")};
    const IntRect box = Extent("AA5C1CDE");
    const IntPoint centre{box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2};
    SetCorrectionShapeReader([](std::vector<CorrectionShape>& shapes) {
        shapes.push_back({1, {{1, 1}}});
        return true;
    });
    Tavrik::RenderThread::Start();  // the cells are read with it paused
    g_snapIndexSuspended = true;
    EXPECT_EQ(VertexSnapIndex::IndexUnderCursor(state_, library_, items, centre), "AA5C1CDE");
    EXPECT_TRUE(state_.snapIndex.empty()) << "nothing is built while an overlay module starts an edit";
    g_snapIndexSuspended = false;
    EXPECT_EQ(VertexSnapIndex::IndexUnderCursor(state_, library_, items, centre), "AA5C1CDE");
    Tavrik::RenderThread::Stop();
    SetCorrectionShapeReader({});
    // The detailed cell and the overview under it, not the cell beside them; and the corrections.
    ASSERT_EQ(state_.snapIndex.size(), 3u);
    EXPECT_TRUE(VertexSnapIndex::Contains(state_, "AA5C1CDE"));
    EXPECT_TRUE(VertexSnapIndex::Contains(state_, "AA4C1XMS"));
    EXPECT_TRUE(VertexSnapIndex::Contains(state_, kCorrectionSnapName));
    const CellSnapData& detail = state_.snapIndex.at("AA5C1CDE");
    EXPECT_EQ(detail.box, box);
    ASSERT_FALSE(detail.coverage.empty());
    EXPECT_FALSE(detail.runs.empty());
    // Inside its coverage the indexed cell stays the choice, and nothing is built again.
    const auto runs = detail.runs.size();
    EXPECT_EQ(VertexSnapIndex::IndexUnderCursor(state_, library_, items, centre), "AA5C1CDE");
    EXPECT_EQ(state_.snapIndex.at("AA5C1CDE").runs.size(), runs);
}

}  // namespace
