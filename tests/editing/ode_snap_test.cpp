// Snapping to an auxiliary chart (.ode) of the data folder: its points and the whole geometry of
// each line or area row as one run, with exact boxes; a missing file gets no entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/workspace_session.h"
#include "core/shape_ref.h"
#include "editing/vertex_snap_index.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

namespace {

using Tavrik::IntPoint;

// Writes one row of the given kind. The shape only points into the two vectors, which the caller's
// full expression keeps alive until the row is written. A failed ASSERT returns from this helper
// alone; the calling test goes on.
void AddRow(Tavrik::DataLayer& layer, std::uint8_t kind, const std::vector<IntPoint>& points,
            const std::vector<std::int32_t>& parts = {})
{
    Tavrik::ShapeRef shape;
    shape.kind = kind;
    shape.points = points.data();
    shape.pointCount = static_cast<std::int32_t>(points.size());
    shape.partCount = static_cast<std::int32_t>(parts.size());
    shape.partSizes = parts.empty() ? nullptr : parts.data();
    ASSERT_TRUE(layer.BeginInsert());
    ASSERT_TRUE(layer.SetGeometry(shape));
    ASSERT_GT(layer.WriteRow(), 0);
}

TEST(OdeSnapIndex, IndexesPointsAndWholeRowsOfAnAuxiliaryChart)
{
    Tavrik::test::TempFolder folder;
    Tavrik::SqliteBase config;
    ASSERT_TRUE(config.OpenConfig(folder.File("settings.cfg")));
    WorkspaceSession::Instance().Reset();
    WorkspaceSession::Instance().UseStorage(&config, folder.Path().string(), "0123456789ABCDEF");
    {
        // The inner scope ends the writing: the source is closed before the index opens the same
        // file by its name.
        Tavrik::DataSource source;
        ASSERT_TRUE(source.Create(folder.File("harbour.ode")));
        Tavrik::FieldSet fields;
        ASSERT_TRUE(fields.Add("NAME", 4));
        Tavrik::DataLayer* points = source.CreateLayer("marks", fields, Tavrik::kLayerPoint);
        Tavrik::DataLayer* lines = source.CreateLayer("piers", fields, Tavrik::kLayerLine);
        ASSERT_TRUE(points != nullptr && lines != nullptr);
        AddRow(*points, 1, {{5000, 5000}});
        AddRow(*points, 1, {{-300, 20}});
        // Two parts of one row follow each other in one run.
        AddRow(*lines, 2, {{0, 0}, {10000, 0}, {0, 1000}, {0, 9000}}, {2, 2});
        source.Close();
    }
    GeometryEditState state;
    state.snapTolerance = 100;
    VertexSnapIndex::AddOdeDataset(state, "nowhere");
    EXPECT_FALSE(VertexSnapIndex::Contains(state, "nowhere"));
    VertexSnapIndex::AddOdeDataset(state, "harbour");
    ASSERT_TRUE(VertexSnapIndex::Contains(state, "harbour"));
    const CellSnapData& data = state.snapIndex.at("harbour");
    // The points come back with the smaller x first, although they were written the other way
    // round.
    EXPECT_EQ(data.points, (std::vector<IntPoint>{{-300, 20}, {5000, 5000}}));
    ASSERT_EQ(data.runs.size(), 1u);
    EXPECT_EQ(data.runs[0].runPoints.size(), 4u);
    EXPECT_EQ(data.runs[0].box, (Tavrik::IntRect{0, 0, 10000, 9000}));
    EXPECT_EQ(data.runs[0].runKind, 2);
    EXPECT_TRUE(data.coverage.empty());
    // The cursor is 30 units from the first pier, within the tolerance of 100. Its foot (4000, 0)
    // is reported in world units, a hundredth of the stored ones: (40, 0).
    const SnapResult onPier = VertexSnapIndex::Snap(state, "harbour", {4000, 30});
    EXPECT_TRUE(onPier.snapped && onPier.onSegment);
    EXPECT_EQ(onPier.point, (WorldPoint{40, 0}));
    // The mark is about 71 units away (50 along each axis), still within 100, and no edge is that
    // near, so the point itself is the target.
    const SnapResult onMark = VertexSnapIndex::Snap(state, "harbour", {5050, 5050});
    EXPECT_TRUE(onMark.snapped && !onMark.onSegment);
    EXPECT_EQ(onMark.point, (WorldPoint{50, 50}));
    // The session is shared by the whole program and was given the address of the local config, so
    // it is reset before config is closed and goes out of scope.
    WorkspaceSession::Instance().Reset();
    config.Close();
}

}  // namespace
