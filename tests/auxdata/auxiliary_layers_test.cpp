// The manager's layer commands on real stores: the listing order and names, a merge that is one
// transaction, hiding, depth points, the overall offset with the extent read back from what was
// written, and the import of one chart into another with merge or rename.
#include "auxdata/auxiliary_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <tuple>

#include "auxdata/auxiliary_chart_import.h"
#include "core/mercator_projection.h"
#include "presentation/instruction.h"
#include "presentation/layer_style.h"
#include "tests/auxdata/auxiliary_store_fixture.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::test {
namespace {

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

class AuxiliaryLayers : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "chart") const { return folder_.File(name + ".ode"); }

    TempFolder folder_;
};

TEST_F(AuxiliaryLayers, ListsPointsThenLinesThenAreasEachInRegistryOrderWithoutEmptyLayers)
{
    MakeAuxiliaryStore(Path(), {{"Depth_Point", kLayerPoint, {Point(0, 0)}},
                                {"Coast_Line", kLayerLine, {{{{0, 0}, {10, 10}}, 0.0}}},
                                {"Rock_Point", kLayerPoint, {Point(5, 5)}},
                                {"Empty_Point", kLayerPoint, {}},
                                {"A_B_Area", kLayerArea, {Square(0, 0, 10)}}});
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    const std::vector<DatasetRecord> rows = ListDatasetLayers(store);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<int, std::string, std::string>> expected = {
        {1, "Depth", kPointText}, {2, "Rock", kPointText}, {3, "Coast", kLineText}, {4, "A_B", kAreaText}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(rows[i].name, std::get<1>(expected[i]));
        EXPECT_EQ(rows[i].geometry, std::get<2>(expected[i]));
    }
    EXPECT_EQ(rows[3].layerName, "A_B_Area");
    EXPECT_EQ(LayerBaseName("NoSuffix ", kLayerPoint), "NoSuffix");
    EXPECT_EQ(LayerBaseName("_Point", kLayerPoint), "_Point");
    EXPECT_EQ(LayerNameOf("x", "?"), "");
}

// A shapefile's layer is named after its chart alone: it is listed whole and every command finds
// it by the name it has; a command that cannot do what it was asked says why (a rename is refused
// without a word).
TEST_F(AuxiliaryLayers, LayersNamedAfterTheirChartAreListedWholeAndFound)
{
    MakeAuxiliaryStore(Path(), {{"bohai_area_gk120", kLayerArea, {Square(0, 0, 10)}},
                                {"gis.osm_places_free_1", kLayerPoint, {Point(1, 1)}},
                                {"Rock_point", kLayerPoint, {Point(2, 2)}},
                                {"Coast_Area", kLayerLine, {{{{0, 0}, {10, 10}}, 0.0}}}});
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    std::vector<DatasetRecord> rows = ListDatasetLayers(store);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const DatasetRecord& row : rows) listed.emplace_back(row.name, row.layerName);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"gis.osm_places_free_1", "gis.osm_places_free_1"},
                                                                        {"Rock", "Rock_point"},
                                                                        {"Coast_Area", "Coast_Area"},
                                                                        {"bohai_area_gk120", "bohai_area_gk120"}}));
    EXPECT_EQ(SetRowsHidden(store, rows, {1, 4}, true), "");
    EXPECT_EQ(SetRowsScaleRange(store, rows, {1, 4}, 50000, 5000), "");
    EXPECT_TRUE(RenameRowLayer(store, rows[3], "Bohai"));
    EXPECT_FALSE(RenameRowLayer(store, rows[0], "rock")) << "another layer's name";
    EXPECT_EQ(DeleteRowLayer(store, rows[2]), "");
    EXPECT_EQ(DeleteRowLayer(store, rows[2]), "找不到辅助图层Coast_Area！");
    EXPECT_EQ(SetRowsHidden(store, rows, {3}, true), "找不到辅助图层Coast_Area！");
    EXPECT_EQ(SetRowsScaleRange(store, rows, {3}, 1, 2), "找不到辅助图层Coast_Area！");
    store.Close();

    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"Bohai_Area", "gis.osm_places_free_1", "Rock_point"}));
    ASSERT_TRUE(store.Open(Path()));
    for (const char* name : {"Bohai_Area", "gis.osm_places_free_1"}) {
        const DataLayer* layer = store.FindLayer(name);
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_TRUE(layer->IsHidden()) << name;
        EXPECT_EQ(layer->MinScale(), 50000) << name;
        EXPECT_EQ(layer->MaxScale(), 5000) << name;
    }
    EXPECT_FALSE(store.FindLayer("Rock_point")->IsHidden());
}

// A rename to no name leaves the geometry's suffix alone: the list shows it whole, and the
// commands find the layer by it, a later rename too.
TEST_F(AuxiliaryLayers, AnEmptyNameLeavesTheSuffixListedAndFoundWhole)
{
    MakeAuxiliaryStore(Path(), {{"Rock_Point", kLayerPoint, {Point(2, 2)}},
                                {"Coast_Line", kLayerLine, {{{{0, 0}, {10, 10}}, 0.0}}}});
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    EXPECT_TRUE(RenameRowLayer(store, ListDatasetLayers(store)[1], ""));
    std::vector<DatasetRecord> rows = ListDatasetLayers(store);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "_Line");
    EXPECT_EQ(rows[1].layerName, "_Line");
    EXPECT_EQ(SetRowsHidden(store, rows, {2}, true), "");
    EXPECT_TRUE(RenameRowLayer(store, rows[1], "Shore"));
    store.Close();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"Rock_Point", "Shore_Line"}));
    EXPECT_EQ(ReadLayer(Path(), "Shore_Line").size(), 1u);
}

TEST_F(AuxiliaryLayers, MergeRenamesTheFirstAppendsTheOthersAndDropsThem)
{
    MakeAuxiliaryStore(Path(), {{"A_Point", kLayerPoint, {Point(0, 0), Point(1, 1)}},
                                {"B_Point", kLayerPoint, {Point(2, 2)}},
                                {"C_Point", kLayerPoint, {Point(3, 3)}}});
    {
        DataSource store;
        ASSERT_TRUE(store.Open(Path()));
        ASSERT_TRUE(MergeNamedLayers(store, {"A_Point", "B_Point", "C_Point"}, "M_Point"));
    }
    EXPECT_EQ(LayerNames(Path()), std::vector<std::string>{"M_Point"});
    EXPECT_EQ(ReadLayer(Path(), "M_Point").size(), 4u);
}

TEST_F(AuxiliaryLayers, AFailedMergeLeavesTheStoreAsItWas)
{
    // The rename is refused (the first layer's own name), or the last copy is refused (a line
    // cannot go into an area layer) after a rename, a copy and a drop were made.
    MakeAuxiliaryStore(Path(), {{"A_Area", kLayerArea, {Square(0, 0, 10)}},
                                {"B_Area", kLayerArea, {Square(20, 20, 10)}},
                                {"L_Line", kLayerLine, {{{{0, 0}, {10, 10}}, 0.0}}}});
    const std::vector<std::string> before = LayerNames(Path());
    for (const std::string& newName : {std::string("A_Area"), std::string("M_Area")}) {
        {
            DataSource store;
            ASSERT_TRUE(store.Open(Path()));
            EXPECT_FALSE(MergeNamedLayers(store, {"A_Area", "B_Area", "L_Line"}, newName)) << newName;
        }
        EXPECT_EQ(LayerNames(Path()), before) << newName;
        EXPECT_EQ(ReadLayer(Path(), "A_Area").size(), 1u) << newName;
        EXPECT_EQ(ReadLayer(Path(), "B_Area").size(), 1u) << newName;
    }
}

TEST_F(AuxiliaryLayers, HidingWritesTheSelectedLayersAndTheirRows)
{
    MakeAuxiliaryStore(Path(), {{"A_Point", kLayerPoint, {Point(0, 0)}}, {"B_Point", kLayerPoint, {Point(1, 1)}}});
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    std::vector<DatasetRecord> rows = ListDatasetLayers(store);
    EXPECT_EQ(SetRowsHidden(store, rows, {2}, true), "");
    EXPECT_FALSE(rows[0].hidden);
    EXPECT_TRUE(rows[1].hidden);
    store.Close();
    ASSERT_TRUE(store.Open(Path()));
    EXPECT_FALSE(store.FindLayer("A_Point")->IsHidden());
    EXPECT_TRUE(store.FindLayer("B_Point")->IsHidden());
}

TEST_F(AuxiliaryLayers, DepthPointsTakeAbsoluteDepthsAndOneDepthInstruction)
{
    MakeAuxiliaryStore(Path(), {{"S_Point", kLayerPoint, {Point(0, 0, -3.5), Point(1, 1, 2.0), Point(2, 2, kNull)}}});
    {
        DataSource store;
        ASSERT_TRUE(store.Open(Path()));
        ASSERT_TRUE(ConvertToDepthPoints(store, "S_Point", nullptr));
        InstList style;
        ASSERT_TRUE(GetStyle(*store.FindLayer("S_Point"), style, nullptr));
        ASSERT_EQ(style.size(), 1u);
        ASSERT_EQ(style[0]->type, kInstDP);
        EXPECT_EQ(static_cast<const InstDP&>(*style[0]).field, "Depth");
    }
    const std::vector<ReadFeature> rows = ReadLayer(Path(), "S_Point");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].depth, 3.5);
    EXPECT_DOUBLE_EQ(rows[1].depth, 2.0);
    EXPECT_FALSE(rows[2].depthNull);
    EXPECT_DOUBLE_EQ(rows[2].depth, 0.0);
}

TEST_F(AuxiliaryLayers, OffsetMovesEveryGeometryAndTheExtentFollowsWhatWasWritten)
{
    MercatorProjection wgs84;
    wgs84.SetWgs84();
    double x = 0.0, y60 = 0.0;
    wgs84.Forward(10.0, 60.0, x, y60);
    const std::int32_t px = static_cast<std::int32_t>(x * 100), py = static_cast<std::int32_t>(y60 * 100);
    // An area with a hole: an outer ring of 5 points and an inner one of 5.
    TestFeature holed{{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0},
                       {200, 200}, {400, 200}, {400, 400}, {200, 400}, {200, 200}}, 0.0, {5, 5}};
    MakeAuxiliaryStore(Path(), {{"P_Point", kLayerPoint, {Point(px, py)}}, {"H_Area", kLayerArea, {holed}}});
    {
        DataSource store;
        ASSERT_TRUE(store.Open(Path()));
        ASSERT_TRUE(OffsetStoreLayers(store, 0.0, 1000.0, wgs84));
    }
    const std::vector<ReadFeature> points = ReadLayer(Path(), "P_Point");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR((points[0].points[0].y - py) / 100.0, 1994.97, 0.01);
    EXPECT_EQ(points[0].points[0].x, px);
    const std::vector<ReadFeature> areas = ReadLayer(Path(), "H_Area");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].parts, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(areas[0].points[2], (IntPoint{1000, 101000}));  // at the equator 1000 m is 1000 m
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    const IntRect extent = store.GetMetaExtent();
    EXPECT_EQ(extent.minX, 0);
    EXPECT_EQ(extent.minY, 100000);
    EXPECT_EQ(extent.maxX, px);
    EXPECT_EQ(extent.maxY, points[0].points[0].y);
}

TEST_F(AuxiliaryLayers, ImportAddsNewLayersAndMergesOrStampsClashingOnes)
{
    for (const bool rename : {false, true}) {
        MakeAuxiliaryStore(Path("target"), {{"Depth_Point", kLayerPoint, {Point(0, 0)}}});
        {
            DataSource target;
            ASSERT_TRUE(target.Open(Path("target")));
            ASSERT_TRUE(target.Begin() && target.SetMetaExtent({0, 0, 100, 100}) && target.Commit());
        }
        MakeAuxiliaryStore(Path("source"), {{"Depth_Point", kLayerPoint, {Point(5000, 7000), Point(6000, 8000)}},
                                            {"Coast_Line", kLayerLine, {{{{0, 0}, {10, 10}}, 0.0}}}});
        DataSource target, source;
        ASSERT_TRUE(target.Open(Path("target")) && source.Open(Path("source")));
        const std::vector<std::string> clashes = ClashingLayers(target, source);
        EXPECT_EQ(clashes, std::vector<std::string>{"Depth_Point"});
        bool asked = false;
        ImportLayers(target, source, clashes, rename, [&asked](const std::string&) { return asked = true; });
        EXPECT_FALSE(asked);
        target.Close();
        const std::vector<std::string> names = LayerNames(Path("target"));
        ASSERT_EQ(names.size(), rename ? 3u : 2u);
        EXPECT_EQ(names.back(), "Coast_Line");
        if (rename) {
            EXPECT_EQ(ReadLayer(Path("target"), "Depth_Point").size(), 1u);
            EXPECT_EQ(names[1].size(), std::string("Depth__Point").size() + 12) << names[1];
            EXPECT_EQ(ReadLayer(Path("target"), names[1]).size(), 2u);
        } else {
            EXPECT_EQ(ReadLayer(Path("target"), "Depth_Point").size(), 3u);
        }
        // The stored extent grew to take in what came.
        ASSERT_TRUE(target.Open(Path("target")));
        SqliteStatement kept =
            target.PrepareStatement("SELECT TAVRIK_X2, TAVRIK_Y2 FROM TAVRIK_REGISTRY WHERE NAME = 'TAVRIK_META'");
        ASSERT_TRUE(kept.StepRow());
        EXPECT_EQ(kept.ColumnInt(0), 6000);
        EXPECT_EQ(kept.ColumnInt(1), 8000);
    }
}

TEST_F(AuxiliaryLayers, StampedNamesKeepTheirPieces)
{
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 14;
    local.tm_min = 30;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    EXPECT_EQ(StampName("Depth_Point", when), "Depth_240309143005_Point");
    EXPECT_EQ(StampName("Depth", when), "Depth_240309143005");
    EXPECT_EQ(StampName("_Point", when), "Point_240309143005");
}

}  // namespace
}  // namespace Tavrik::test
