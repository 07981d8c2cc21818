// Feature stores: creation and opening, the layer registry, layer creation and deletion, and
// the store extent.
#include "store/data_source.h"

#include "core/geometry_buffer.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Tavrik {
namespace {

using test::TempFolder;

// Drives a DataSource on database files in temporary folders and checks it from two sides: through
// its own layer list and extent calls, and by plain SQL on the tables behind them. The fixture
// hands each of its tests a store that has just been created at a fixed path. Tests that care
// about what reaches the disk close the store and open the same path again, so the second half of
// such a test sees what was written and not what was held in memory.
std::vector<std::string> ColumnsOf(SqliteBase& db, const std::string& table)
{
    std::vector<std::string> names;
    SqliteStatement info = db.PrepareStatement("SELECT name FROM pragma_table_info(?)");
    info.BindText(1, table);
    while (info.StepRow())
        names.emplace_back(info.ColumnText(0));
    return names;
}

using test::QueryInt;

// The order matters to callers: they expect Name at index 0 and Depth at index 1, both in the
// table's columns and in the reopened field set.
FieldSet TwoFields()
{
    FieldSet fields;
    fields.Add("Name", kFieldText);
    fields.Add("Depth", kFieldDouble);
    return fields;
}

class FeatureStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Create(path)); }

    // The path is built from the folder, so the folder must be declared first. The store comes
    // last and is therefore destroyed before the folder.
    TempFolder folder;
    std::string path = folder.File("aux.ode");
    DataSource store;
};

TEST(DataSourceOpen, NeverCreatesAFile)
{
    TempFolder folder;
    DataSource store;
    const std::string path = folder.File("missing.ode");
    EXPECT_FALSE(store.Open(path));
    // SQLite's plain open call creates a missing file, so the refusal alone is not enough: the
    // path must still be absent afterwards.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(store.Open(""));
    EXPECT_FALSE(store.Create(""));
}

TEST(DataSourceOpen, RefusesADatabaseWithoutARegistry)
{
    TempFolder folder;
    const std::string path = folder.File("plain.db");
    SqliteBase plain;
    ASSERT_TRUE(plain.OpenConfig(path));
    plain.Close();
    DataSource store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_FALSE(store.IsOpen());
}

TEST_F(FeatureStore, CreateReplacesAnExistingFile)
{
    ASSERT_NE(store.CreateLayer("Roads", TwoFields(), kLayerLine), nullptr);
    store.Close();
    ASSERT_TRUE(store.Create(path));
    EXPECT_EQ(store.LayerCount(), 0);
    store.Close();
    // Reopening shows that the file itself was replaced and that the empty layer list is not just
    // the state Create left in memory.
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.LayerCount(), 0);
    EXPECT_FALSE(store.TableExists("Roads"));
}

TEST_F(FeatureStore, LayersGetTheirTablesAndIndexesByType)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        bool geometryColumn;
        bool index;
    };
    // Points have an index but no geometry column, while the overlay table and the unnamed type 7
    // get neither.
    const Case cases[] = {{"Points", kLayerPoint, false, true},
                          {"Lines", kLayerLine, true, true},
                          {"Areas", kLayerArea, true, true},
                          {"Mixed", kLayerMixed, true, true},
                          {"Records", kLayerOverlayTable, false, false},
                          {"Table", 7, false, false}};
    for (const Case& c : cases) {
        DataLayer* layer = store.CreateLayer(c.name, TwoFields(), c.type);
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->Name(), c.name);
        EXPECT_EQ(layer->Type(), c.type);
        // The id comes first, then the geometry if there is one, then the caller's fields: Lines
        // gives TAVRIK_ID, TAVRIK_GE, Name, Depth, and Points gives TAVRIK_ID, Name, Depth.
        std::vector<std::string> expected = {"TAVRIK_ID"};
        if (c.geometryColumn)
            expected.push_back("TAVRIK_GE");
        expected.push_back("Name");
        expected.push_back("Depth");
        EXPECT_EQ(ColumnsOf(store, c.name), expected) << c.name;
        EXPECT_EQ(store.TableExists(std::string(c.name) + "_RTREE"), c.index) << c.name;
    }
    store.Close();
    ASSERT_TRUE(store.Open(path));
    ASSERT_EQ(store.LayerCount(), 6);
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(store.LayerAt(i)->Name(), cases[i].name);
        EXPECT_EQ(store.LayerAt(i)->Type(), cases[i].type);
        FieldSet* fields = store.LayerAt(i)->GetFields();
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->Count(), 2);
        EXPECT_EQ(fields->At(1)->name, "Depth");
        EXPECT_EQ(fields->At(1)->type, kFieldDouble);
    }
    // Lookup ignores case and returns the same object as access by index.
    EXPECT_EQ(store.FindLayer("lines"), store.LayerAt(1));
    EXPECT_EQ(store.FindLayer("nothing"), nullptr);
}

TEST_F(FeatureStore, CreateLayerRefusesReservedTakenAndUnquotableNames)
{
    ASSERT_NE(store.CreateLayer("Roads", TwoFields(), kLayerLine), nullptr);
    EXPECT_EQ(store.CreateLayer("ROADS", TwoFields(), kLayerLine), nullptr);
    EXPECT_EQ(store.CreateLayer("Tavrik_Meta", TwoFields(), kLayerLine), nullptr);
    EXPECT_EQ(store.CreateLayer("", TwoFields(), kLayerLine), nullptr);
    // A backquote would end the quoted identifier; such a name is refused before any SQL runs.
    EXPECT_EQ(store.CreateLayer("x` (a); DROP TABLE TAVRIK_REGISTRY; --", TwoFields(), kLayerLine),
              nullptr);
    FieldSet badField;
    badField.Add("a`b", kFieldText);
    EXPECT_EQ(store.CreateLayer("Other", badField, kLayerPoint), nullptr);
    // A refused layer must leave nothing behind, neither a table nor a registry row; the single
    // row counted below is Roads.
    EXPECT_FALSE(store.TableExists("Other"));
    EXPECT_EQ(store.LayerCount(), 1);
    EXPECT_EQ(QueryInt(store, "SELECT COUNT(*) FROM TAVRIK_REGISTRY"), 1);
    // An apostrophe is an ordinary character of a name.
    DataLayer* quoted = store.CreateLayer("Cote d'Ivoire", TwoFields(), kLayerArea);
    ASSERT_NE(quoted, nullptr);
    store.Close();
    ASSERT_TRUE(store.Open(path));
    EXPECT_NE(store.FindLayer("cote d'ivoire"), nullptr);
}

TEST_F(FeatureStore, ARegistryWithNamesThatDifferOnlyInCaseCannotBeOpened)
{
    ASSERT_NE(store.CreateLayer("Roads", TwoFields(), kLayerLine), nullptr);
    // CreateLayer refuses such a pair, so the second row is put into the registry by hand.
    ASSERT_TRUE(store.Exec("INSERT INTO TAVRIK_REGISTRY VALUES(NULL,0,0,0,0,'ROADS',2,0,NULL,"
                           "NULL,0,0,0,NULL,NULL)"));
    store.Close();
    EXPECT_FALSE(store.Open(path));
    EXPECT_FALSE(store.IsOpen());
    // Roads alone would be a valid layer, yet the failed open keeps no part of the list.
    EXPECT_EQ(store.LayerCount(), 0);
}

TEST_F(FeatureStore, DeleteLayerDropsItsTablesAndShiftsTheRest)
{
    for (const char* name : {"A", "B", "C"})
        ASSERT_NE(store.CreateLayer(name, TwoFields(), kLayerArea), nullptr);
    // With three layers the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(store.DeleteLayer(3));
    EXPECT_FALSE(store.DeleteLayer(-1));
    ASSERT_TRUE(store.DeleteLayer(0));
    ASSERT_EQ(store.LayerCount(), 2);
    EXPECT_EQ(store.LayerAt(0)->Name(), "B");
    EXPECT_EQ(store.LayerAt(1)->Name(), "C");
    EXPECT_EQ(store.FindLayer("a"), nullptr);
    EXPECT_FALSE(store.TableExists("A"));
    EXPECT_FALSE(store.TableExists("A_RTREE"));
    store.Close();
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.LayerCount(), 2);
}

TEST_F(FeatureStore, MetaExtentWidensComputedExtentsByOneMile)
{
    // A store without layers and without a META row reports an all-zero rectangle.
    EXPECT_EQ(store.GetMetaExtent(), (IntRect{0, 0, 0, 0}));
    DataLayer* layer = store.CreateLayer("Areas", TwoFields(), kLayerArea);
    ASSERT_NE(layer, nullptr);
    const IntPoint ring[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    ASSERT_TRUE(layer->BeginInsert());
    ASSERT_TRUE(layer->SetGeometry(ShapeRef{kShapeAreas, 4, 0, nullptr, ring}));
    ASSERT_GT(layer->WriteRow(), 0);
    // One mile is 185200 units, so the square from 0 to 100 becomes -185200 to 100 + 185200 =
    // 185300 on both axes.
    EXPECT_EQ(store.GetMetaExtent(), (IntRect{-185200, -185200, 185300, 185300}));
    // Nothing here calls UpdateStats: asking for the extent has brought the layer's count and
    // extent up to date.
    EXPECT_FALSE(layer->StatsDirty());
    EXPECT_EQ(layer->Count(), 1);

    // With a META row: its extent united with the layers' extent, not widened.
    ASSERT_TRUE(store.SetMetaExtent({50, -20, 80, 40}));
    // The union takes minX 0, maxX 100 and maxY 100 from the layer and minY -20 from the META row.
    EXPECT_EQ(store.GetMetaExtent(), (IntRect{0, -20, 100, 100}));
    ASSERT_TRUE(store.SetMetaExtent({-5, -5, 5, 5}));
    // Setting the extent again replaces the one META row, which is why the -20 of the first call
    // is gone from the next result.
    EXPECT_EQ(QueryInt(store, "SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE TYPE=255"), 1);
    EXPECT_EQ(store.GetMetaExtent(), (IntRect{-5, -5, 100, 100}));
    // The META row is not a layer.
    store.Close();
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.LayerCount(), 1);
}

TEST_F(FeatureStore, WidenedExtentsStayInsideTheWorld)
{
    DataLayer* layer = store.CreateLayer("Edge", TwoFields(), kLayerPoint);
    const IntPoint corner[] = {{2003750000, -2003750000}};
    ASSERT_TRUE(layer->BeginInsert());
    ASSERT_TRUE(layer->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, corner}));
    ASSERT_GT(layer->WriteRow(), 0);
    // 2003750000 + 185200 would be 2003935200, so the outer sides stop at the world's edge,
    // 2003750834, while the inner sides move by the full mile.
    EXPECT_EQ(store.GetMetaExtent(),
              (IntRect{2003750000 - 185200, -2003750834, 2003750834, -2003750000 + 185200}));
}

TEST_F(FeatureStore, CoverageOutlineIsReadFromTheMetaRow)
{
    GeometryI outline;
    EXPECT_FALSE(store.LoadCoverageGeometry(outline));
    ASSERT_TRUE(store.SetMetaExtent({0, 0, 10, 10}));
    // The META row now exists but holds no outline, which is a failure just like having no row at
    // all.
    EXPECT_FALSE(store.LoadCoverageGeometry(outline));

    const IntPoint ring[] = {{0, 0}, {10, 0}, {10, 10}};
    std::vector<std::uint8_t> blob;
    ShapeRef{kShapeAreas, 3, 0, nullptr, ring}.Serialize(blob);
    // The statement updates the row that SetMetaExtent has just made; without that row it would
    // match nothing and still succeed.
    SqliteStatement update =
        store.PrepareStatement("UPDATE TAVRIK_REGISTRY SET RESERVED2=? WHERE NAME='TAVRIK_META'");
    ASSERT_TRUE(update.BindBlob(1, blob));
    ASSERT_TRUE(update.StepDone());
    update.Finalize();
    ASSERT_TRUE(store.LoadCoverageGeometry(outline));
    ASSERT_EQ(outline.PointCount(), 4);  // the ring was stored closed
    EXPECT_EQ(outline.Points()[2], (IntPoint{10, 10}));
    EXPECT_EQ(outline.Points()[3], (IntPoint{0, 0}));

    // A blob shorter than its counts is no outline.
    blob.resize(blob.size() - 5);
    update = store.PrepareStatement("UPDATE TAVRIK_REGISTRY SET RESERVED2=? WHERE NAME='TAVRIK_META'");
    ASSERT_TRUE(update.BindBlob(1, blob));
    ASSERT_TRUE(update.StepDone());
    update.Finalize();
    EXPECT_FALSE(store.LoadCoverageGeometry(outline));
    // The outline still held four points from the successful load, so this shows that a failed
    // load empties it.
    EXPECT_EQ(outline.PointCount(), 0);
}

TEST_F(FeatureStore, ClosingWritesOutOfDateStatistics)
{
    DataLayer* layer = store.CreateLayer("P", TwoFields(), kLayerPoint);
    const IntPoint points[] = {{5, -2}, {1, 7}};
    for (const IntPoint& p : points) {
        ASSERT_TRUE(layer->BeginInsert());
        ASSERT_TRUE(layer->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &p}));
        ASSERT_GT(layer->WriteRow(), 0);
    }
    // Writing rows only marks the statistics as out of date: the count is still 0 after two rows,
    // until Close stores the real values.
    EXPECT_TRUE(layer->StatsDirty());
    EXPECT_EQ(layer->Count(), 0);
    store.Close();
    ASSERT_TRUE(store.Open(path));
    layer = store.FindLayer("p");
    EXPECT_EQ(layer->Count(), 2);
    // The box spans x from 1 to 5 and y from -2 to 7. A layer's own extent is not widened by the
    // mile.
    EXPECT_EQ(layer->Extent(), (IntRect{1, -2, 5, 7}));
    EXPECT_FALSE(layer->StatsDirty());
}

}  // namespace
}  // namespace Tavrik
