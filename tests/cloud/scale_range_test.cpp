// The display-scale range of checked charts and of auxiliary-chart layers, written only when the
// workspace records the change.
#include "cloud/scale_range_edits.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "tests/cloud/chart_catalog_fixture.h"

#include <gtest/gtest.h>

namespace Tavrik::test {
namespace {

// Sets display-scale ranges on charts and on the layers of an auxiliary store, then reads them
// back from disk to see what was really written. A chart's range goes into the catalogue, a
// layer's into its own store file, and the file touched must end up Modified in the workspace
// record. Turning editMode off or refreshPending on makes the session refuse the edit, and the old
// range must then survive.
TEST(ScaleRange, TheMinimumMayNotBeBelowTheMaximum)
{
    EXPECT_TRUE(IsScaleRangeValid(50000, 5000));
    EXPECT_FALSE(IsScaleRangeValid(5000, 50000));
    EXPECT_TRUE(IsScaleRangeValid(7000, 7000));
    // Zero is compared like any other number: 0 below 1 fails, 0 with 0 passes.
    EXPECT_FALSE(IsScaleRangeValid(0, 1));
    EXPECT_TRUE(IsScaleRangeValid(0, 0));
}

TEST(ScaleRange, CheckedChartsGetTheRangeInTheSavedCatalogue)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"A1"}, {"B2"}, {"C3"}});
    // A name the catalogue lacks neither fails the call nor gains an entry.
    ASSERT_TRUE(ApplyChartScaleRange(fixture.library, fixture.session, {"A1", "C3", "MISSING"}, 50000, 5000));
    // A second library loads the saved catalogue, so the values can't come from the first one's
    // memory.
    ChartLibrary reloaded;
    reloaded.SetFolder(fixture.session.DataFolder());
    ASSERT_TRUE(reloaded.LoadCatalog());
    EXPECT_EQ(reloaded.FindEntry("A1")->scaleMin, 50000);
    EXPECT_EQ(reloaded.FindEntry("C3")->scaleMax, 5000);
    EXPECT_EQ(reloaded.FindEntry("B2")->scaleMin, 0);
    EXPECT_FALSE(reloaded.HasCell("MISSING"));
    EXPECT_EQ(fixture.StateOf("cells.cat"), Modified);

    fixture.session.editMode = false;
    // 9000 to 0 is in valid order, so only the edit mode can cause the refusal.
    EXPECT_FALSE(ApplyChartScaleRange(fixture.library, fixture.session, {"B2"}, 9000, 0));
    EXPECT_EQ(fixture.library.FindEntry("B2")->scaleMin, 0);
}

class LayerRangeFixture : public ChartCatalogFixture {
public:
    LayerRangeFixture()
    {
        Build({{"AUX", kCellKindOde, 1000}});
        DataSource store;
        const std::string path = DataFile("AUX.ode");
        // Clears the path so that Create makes a real store there.
        std::filesystem::remove(path);
        EXPECT_TRUE(store.Create(path));
        FieldSet fields;
        fields.Add("Name", kFieldText);
        EXPECT_NE(store.CreateLayer("Buoys_Point", fields, kLayerPoint), nullptr);
        EXPECT_NE(store.CreateLayer("Cables_Line", fields, kLayerLine), nullptr);
    }

    std::pair<std::int32_t, std::int32_t> RangeOf(const std::string& layer)
    {
        DataSource store;
        EXPECT_TRUE(store.Open(DataFile("AUX.ode")));
        DataLayer* found = store.FindLayer(layer);
        // -1 marks a layer not found, distinct from the 0 of an unset range.
        return found != nullptr ? std::pair{found->MinScale(), found->MaxScale()} : std::pair{-1, -1};
    }
};

TEST(ScaleRange, LayersAreWrittenAndTheStoreIsMarkedForSynchronising)
{
    LayerRangeFixture fixture;
    // One flag per requested layer, in request order: the absent second layer gives false without
    // stopping the first.
    const auto changed =
        ApplyLayerScaleRange(fixture.library, fixture.session, "AUX", {"Buoys_Point", "Nothing_Area"}, 20000, 1000);
    EXPECT_EQ(changed, (std::vector<bool>{true, false}));
    EXPECT_EQ(fixture.RangeOf("Buoys_Point"), (std::pair<std::int32_t, std::int32_t>{20000, 1000}));
    EXPECT_EQ(fixture.RangeOf("Cables_Line").first, 0);
    EXPECT_EQ(fixture.StateOf("AUX.ode"), Modified);
}

TEST(ScaleRange, ARefusedRecordLeavesTheLayersAlone)
{
    LayerRangeFixture fixture;
    fixture.session.refreshPending = true;
    EXPECT_EQ(ApplyLayerScaleRange(fixture.library, fixture.session, "AUX", {"Cables_Line"}, 20000, 1000),
              (std::vector<bool>{false}));
    EXPECT_EQ(fixture.RangeOf("Cables_Line").first, 0);
    EXPECT_EQ(fixture.StateOf("AUX.ode"), InSync);
}

}  // namespace
}  // namespace Tavrik::test
