// The thinning job on a real store: the shallowest sounding of each cell goes into a new point
// layer with its own scale range, the source stays, the chart is registered and marked again;
// a store that cannot be opened changes nothing.
#include "auxdata/point_thinning_job.h"

#include "cloud/restore_advice.h"
#include "core/shape_ref.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "tests/auxdata/auxiliary_store_fixture.h"
#include "tests/auxdata/store_rows.h"
#include "tests/cloud/session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Tavrik::test {
namespace {

struct Sounding {
    double x, y, depth;
};

class PointThinningJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        session_.session.name = "demo";
        session_.session.editMode = true;
        savedLibraryFolder_ = GetChartLibrary().Folder();
        GetChartLibrary().SetFolder(session_.session.DataFolder());
    }
    void TearDown() override { GetChartLibrary().SetFolder(savedLibraryFolder_); }

    std::string StorePath() const { return session_.session.DataFolder() + "survey.ode"; }

    // The store "survey" with the point layer Soundings_Point (field Depth).
    void MakeSurvey(const std::vector<Sounding>& soundings)
    {
        {
            DataSource store;
            ASSERT_TRUE(store.Create(StorePath()));
        }
        AddPointLayer("Soundings_Point", "Depth", soundings);
        DataSource store;
        ASSERT_TRUE(store.Open(StorePath()));
        // The grid's origin is the extent's corner: keep it at a known place.
        ASSERT_TRUE(store.Begin());
        ASSERT_TRUE(store.SetMetaExtent(IntRect{100000, 200000, 400000, 500000}));
        ASSERT_TRUE(store.Commit());
    }

    // Adds a point layer of one real field to the survey, each point's depth in that field.
    void AddPointLayer(const std::string& name, const std::string& field, const std::vector<Sounding>& points)
    {
        DataSource store;
        ASSERT_TRUE(store.Open(StorePath()));
        FieldSet fields;
        ASSERT_TRUE(fields.Add(field, kFieldDouble));
        DataLayer* layer = store.CreateLayer(name, fields, kLayerPoint);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(store.Begin());
        for (const Sounding& s : points) {
            const IntPoint point = WorldToFixed(s.x, s.y);
            ShapeRef shape;
            shape.kind = kShapePoints;
            shape.pointCount = 1;
            shape.points = &point;
            ASSERT_TRUE(layer->BeginInsert() && layer->SetGeometry(shape) && layer->SetDouble(0, s.depth));
            ASSERT_GT(layer->WriteRow(), 0);
        }
        ASSERT_TRUE(store.Commit());
    }

    SessionFixture session_;
    std::string savedLibraryFolder_;
};

TEST_F(PointThinningJob, KeepsTheShallowestOfEachCellInANewLayerWithItsScaleRange)
{
    // Origin (1000, 2000) m, cells of 50 m.
    MakeSurvey({{1010, 2010, 12.5}, {1020, 2020, 7.2}, {1030, 2030, 9.0}, {1110, 2010, 3.0}, {1120, 2040, 3.0},
                {1210, 2010, 0.0}, {1220, 2020, -1.0}});
    PointThinningRequest request{"survey", "Soundings_Point", 50.0, 5000, 20000};
    std::string created;
    ASSERT_EQ(ThinPointLayer(session_.session, request, &created), "");
    EXPECT_EQ(created, "Soundings.1_Point");

    DataSource store;
    ASSERT_TRUE(store.Open(StorePath()));
    DataLayer* thinned = store.FindLayer("Soundings.1_Point");
    ASSERT_NE(thinned, nullptr);
    EXPECT_EQ(thinned->Count(), 2);
    EXPECT_EQ(thinned->MinScale(), 20000);
    EXPECT_EQ(thinned->MaxScale(), 5000);
    EXPECT_EQ(store.FindLayer("Soundings_Point")->Count(), 7);  // the source is left alone
    // The kept soundings, each at its place in the layer's index, and the index sound.
    SqliteStatement kept = store.PrepareStatement(
        "SELECT TAVRIK_X1, TAVRIK_Y1, Depth FROM `Soundings.1_Point`, `Soundings.1_Point_RTREE` "
        "WHERE TAVRIK_ID=TAVRIK_RD ORDER BY Depth");
    for (const Sounding& expected : {Sounding{1110, 2010, 3.0}, Sounding{1020, 2020, 7.2}}) {
        ASSERT_TRUE(kept.StepRow());
        EXPECT_EQ((IntPoint{kept.ColumnInt(0), kept.ColumnInt(1)}), WorldToFixed(expected.x, expected.y));
        EXPECT_EQ(kept.ColumnDouble(2), expected.depth);
    }
    EXPECT_FALSE(kept.StepRow());
    kept.Finalize();
    SqliteStatement check = store.PrepareStatement("SELECT rtreecheck('Soundings.1_Point_RTREE')");
    ASSERT_TRUE(check.StepRow());
    EXPECT_EQ(check.ColumnText(0), "ok");
    check.Finalize();
    store.Close();
    EXPECT_TRUE(GetChartLibrary().HasCell("survey"));
    WorkspaceFileEntry entry;
    EXPECT_TRUE(session_.session.LookupFile("survey.ode", entry));
    EXPECT_TRUE(session_.session.LookupFile("cells.cat", entry));

    // Again: the next free number.
    ASSERT_EQ(ThinPointLayer(session_.session, request, &created), "");
    EXPECT_EQ(created, "Soundings.2_Point");
}

// A layer without soundings to thin (no "Depth" field, or none above 0) is told, and nothing is
// made or marked: an empty layer would be synchronised without ever being listed.
TEST_F(PointThinningJob, ALayerWithoutSoundingsMakesNoLayer)
{
    MakeSurvey({{1010, 2010, 0.0}, {1020, 2020, -1.0}});
    AddPointLayer("places", "Height", {{1030, 2030, 12.0}});
    const struct {
        const char* layer;
        const char* message;
    } cases[] = {
        {"places", "辅助层places没有Depth字段，不能抽稀！"},
        {"Soundings_Point", "辅助层Soundings没有水深大于0的点，不能抽稀！"},
    };
    for (const auto& c : cases) {
        PointThinningRequest request{"survey", c.layer, 50.0, 5000, 20000};
        EXPECT_EQ(ThinPointLayer(session_.session, request), c.message);
    }
    EXPECT_EQ(LayerNames(StorePath()), (std::vector<std::string>{"Soundings_Point", "places"}));
    EXPECT_TRUE(session_.session.files.empty()) << "nothing to synchronise";
}

TEST_F(PointThinningJob, AStoreThatCannotBeOpenedChangesNothing)
{
    PointThinningRequest request{"missing", "Soundings_Point", 50.0, 0, 0};
    EXPECT_EQ(ThinPointLayer(session_.session, request), "打开missing失败！");
    EXPECT_FALSE(std::filesystem::exists(session_.session.DataFolder() + "missing.ode"));
    EXPECT_TRUE(session_.session.files.empty());
}

}  // namespace
}  // namespace Tavrik::test
