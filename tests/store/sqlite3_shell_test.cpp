// Stores as SQLite's own shell sees them: the registry, the layer tables, the rtree_i32 indexes
// and their integrity, read by the sqlite3 command on a store this code wrote.
#include "store/data_source.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

namespace Tavrik {
namespace {

using test::TempFolder;

class SqliteShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so the tests need no check of their own.
        if (!test::HasProgram("sqlite3"))
            GTEST_SKIP() << "the sqlite3 command (Debian package sqlite3) is not installed";
        ASSERT_TRUE(store.Create(path));
        FieldSet fields;
        fields.Add("Name", kFieldText);
        const std::pair<const char*, std::uint8_t> layers[] = {
            {"Buoys", kLayerPoint}, {"Roads", kLayerLine}, {"Lakes", kLayerArea}, {"Default", kLayerOverlayTable}};
        // All four layers share one field list. "Default" gets no rows, so it shows what the
        // registry holds for an empty layer.
        for (const auto& [name, type] : layers)
            ASSERT_NE(store.CreateLayer(name, fields, type), nullptr);
        const IntPoint ring[] = {{0, 0}, {100, 0}, {100, 50}};
        for (const char* name : {"Buoys", "Roads", "Lakes"}) {
            DataLayer* layer = store.FindLayer(name);
            const std::uint8_t kind = layer->Type();
            for (std::int32_t i = 0; i < 3; ++i) {
                layer->BeginInsert();
                layer->SetText(0, std::string(name) + " " + std::to_string(i));
                // A buoy takes the single point number i of the ring, while roads and lakes take
                // all three points in every row. Each layer therefore spans 0 to 100 in x and 0 to
                // 50 in y.
                layer->SetGeometry(ShapeRef{kind, kind == kShapePoints ? 1 : 3, 0, nullptr, ring + (kind == kShapePoints ? i : 0)});
                ASSERT_GT(layer->WriteRow(), 0);
            }
        }
        // Deleting the middle row leaves ids 1 and 3, so the tests can see whether the count and
        // the index followed. The extent stays, as the remaining rows have the same points.
        ASSERT_TRUE(store.FindLayer("Roads")->DeleteRow(2));
        store.Close();
    }

    std::string Shell(const std::string& command)
    {
        // The command stands in double quotes, so the SQL passed in must avoid double quotes,
        // dollar signs and backticks, which the command shell would interpret. Single quotes for
        // SQL text are fine.
        const auto output = test::RunCommand("sqlite3 -readonly '" + path + "' \"" + command + "\"");
        EXPECT_TRUE(output.has_value()) << command;
        return output.value_or("");
    }

    // The order of these members matters: `path` is initialised from `folder`, and `store` comes
    // last so that it is destroyed before the folder.
    TempFolder folder;
    std::string path = folder.File("shell.ode");
    DataSource store;
};

TEST_F(SqliteShell, ShowsTheRegistryAndTheIndexes)
{
    const std::string schema = Shell(".schema");
    // SQLite keeps the text of a CREATE statement as it was written, so the runs of tabs are part
    // of what is compared.
    EXPECT_NE(schema.find("CREATE TABLE TAVRIK_REGISTRY(TAVRIK_ID INTEGER PRIMARY KEY,TAVRIK_X1 "
                          "INTEGER,TAVRIK_X2 INTEGER,TAVRIK_Y1 INTEGER,TAVRIK_Y2 INTEGER,\t\t\t\t\t\t\t"
                          "NAME TEXT,TYPE INTEGER,COUNT INTEGER,FIELDS BLOB,STYLE BLOB,\t\t\t\t\t\t\t"
                          "HIDE INTEGER,SCAMIN INTEGER,SCAMAX INTEGER,RESERVED1 TEXT,RESERVED2 BLOB)"),
              std::string::npos)
        << schema;
    for (const char* name : {"Buoys", "Roads", "Lakes"}) {
        EXPECT_NE(schema.find(std::string("CREATE VIRTUAL TABLE `") + name +
                              "_RTREE` USING rtree_i32(TAVRIK_RD,TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,"
                              "TAVRIK_Y2)"),
                  std::string::npos)
            << name;
    }
    // Lines and areas keep their geometry in a TAVRIK_GE column. The point table below has no such
    // column: its coordinates are in the index.
    EXPECT_NE(schema.find("CREATE TABLE `Roads`(TAVRIK_ID INTEGER PRIMARY KEY,TAVRIK_GE BLOB,`Name` TEXT)"),
              std::string::npos);
    EXPECT_NE(schema.find("CREATE TABLE `Buoys`(TAVRIK_ID INTEGER PRIMARY KEY,`Name` TEXT)"),
              std::string::npos);
    // The overlay table has no spatial index.
    EXPECT_EQ(schema.find("Default_RTREE"), std::string::npos);

    // Closing the store wrote each layer's count and extent into the registry.
    EXPECT_EQ(Shell("SELECT NAME,TYPE,COUNT,TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2,hex(FIELDS) "
                    "FROM TAVRIK_REGISTRY ORDER BY TAVRIK_ID"),
              "Buoys|1|3|0|100|0|50|010000000404004E616D65\n"
              "Roads|2|2|0|100|0|50|010000000404004E616D65\n"
              "Lakes|3|3|0|100|0|50|010000000404004E616D65\n"
              "Default|100|0|0|0|0|0|010000000404004E616D65\n");
    // The box of a point has no extent, so minimum and maximum are equal: the third buoy at (100,
    // 50) gives 100|100|50|50.
    EXPECT_EQ(Shell("SELECT TAVRIK_RD,TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2 FROM Buoys_RTREE"),
              "1|0|0|0|0\n2|100|100|0|0\n3|100|100|50|50\n");
    // Id 2 is gone from the index as well as from the table.
    EXPECT_EQ(Shell("SELECT group_concat(TAVRIK_RD) FROM Roads_RTREE"), "1,3\n");
    // An area ring is stored closed: four points, 9 + 8 * 4 bytes.
    EXPECT_EQ(Shell("SELECT length(TAVRIK_GE) FROM Lakes LIMIT 1"), "41\n");
}

TEST_F(SqliteShell, IntegrityAndIndexChecksPass)
{
    EXPECT_EQ(Shell("PRAGMA integrity_check"), "ok\n");
    for (const char* name : {"Buoys", "Roads", "Lakes"})
        EXPECT_EQ(Shell(std::string("SELECT rtreecheck('") + name + "_RTREE')"), "ok\n") << name;
}

}  // namespace
}  // namespace Tavrik
