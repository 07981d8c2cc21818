// Writing, updating and deleting rows, layer statistics, renaming and the registry attributes.
#include "store/data_source.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace Tavrik {
namespace {

using test::TempFolder;

// A store with one layer of each kind, all with the same fields.
class LayerRows : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test runs with a null layer
    // pointer.
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(path));
        // The order of these calls fixes the field indexes that the tests pass as bare numbers:
        // Count is 0, Big 1, Depth 2, Name 3, Data 4 and Shown 5.
        fields.Add("Count", kFieldInt32);
        fields.Add("Big", kFieldInt64);
        fields.Add("Depth", kFieldDouble);
        fields.Add("Name", kFieldText);
        fields.Add("Data", kFieldBlob);
        fields.Add("Shown", kFieldBool);
        points = store.CreateLayer("Points", fields, kLayerPoint);
        lines = store.CreateLayer("Lines", fields, kLayerLine);
        table = store.CreateLayer("Table", fields, kLayerOverlayTable);
        ASSERT_TRUE(points && lines && table);
    }

    // Gives the first column of the first row, or -1 when the statement does not prepare or yields
    // no row, so a broken query cannot pass for a count of 0.
    std::int64_t QueryInt(const std::string& sql)
    {
        SqliteStatement query = store.PrepareStatement(sql);
        return query && query.StepRow() ? query.ColumnInt64(0) : -1;
    }

    std::string QueryText(const std::string& sql)
    {
        SqliteStatement query = store.PrepareStatement(sql);
        // The text is copied into a string before the statement ends, because SQLite's column text
        // does not outlive its statement.
        return query && query.StepRow() ? std::string(query.ColumnText(0)) : "<none>";
    }

    // Returns the new row id, or 0 when the write is refused. The shape only points at the
    // caller's vector, which has to live until WriteRow returns; a braced list in the call does.
    std::int32_t InsertLine(const std::vector<IntPoint>& line)
    {
        lines->BeginInsert();
        lines->SetGeometry(ShapeRef{kShapeLines, static_cast<std::int32_t>(line.size()), 0, nullptr,
                                    line.data()});
        return lines->WriteRow();
    }

    // Member order matters: path is built from folder, and since members are destroyed in reverse
    // order, the store is gone before its folder.
    TempFolder folder;
    std::string path = folder.File("rows.ode");
    DataSource store;
    FieldSet fields;
    // Tests that close and reopen the store look their layer up again instead of using these
    // pointers.
    DataLayer* points = nullptr;
    DataLayer* lines = nullptr;
    DataLayer* table = nullptr;
};

TEST_F(LayerRows, WriteRowNeedsABufferAndGeometryLayersNeedGeometry)
{
    EXPECT_EQ(lines->WriteRow(), 0);
    EXPECT_FALSE(lines->SetInt(0, 1));  // no buffer yet
    ASSERT_TRUE(lines->BeginInsert());
    ASSERT_TRUE(lines->SetText(3, "no geometry"));
    EXPECT_EQ(lines->WriteRow(), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Lines"), 0);
    // Six fields give the indexes 0 to 5, so -1 and 6 lie just outside the two ends.
    EXPECT_FALSE(lines->SetInt(-1, 1));
    EXPECT_FALSE(lines->SetInt(6, 1));

    // An attribute table takes a row without values.
    ASSERT_TRUE(table->BeginInsert());
    EXPECT_EQ(table->WriteRow(), 1);
    // The backquotes are needed because TABLE is an SQL keyword.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM `Table` WHERE Name IS NULL"), 1);
}

TEST_F(LayerRows, InvalidGeometryIsRefused)
{
    // One point cannot make a line. SetGeometry still accepts such a shape; the refusal comes from
    // WriteRow.
    const IntPoint one[] = {{1, 1}};
    const std::int32_t lyingParts[] = {1, 5};
    ASSERT_TRUE(lines->BeginInsert());
    ASSERT_TRUE(lines->SetGeometry(ShapeRef{kShapeLines, 1, 0, nullptr, one}));
    EXPECT_EQ(lines->WriteRow(), 0);
    // There is no second BeginInsert: the buffer survives the refused write, so its geometry can
    // be replaced and tried again. This shape claims two parts, holding 1 and 5, over a single
    // point.
    ASSERT_TRUE(lines->SetGeometry(ShapeRef{kShapeLines, 1, 2, lyingParts, one}));
    EXPECT_EQ(lines->WriteRow(), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Lines"), 0);
}

TEST_F(LayerRows, PointLayersKeepTheirPointInTheIndexOnly)
{
    const IntPoint p{1200, -3400};
    ASSERT_TRUE(points->BeginInsert());
    ASSERT_TRUE(points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &p}));
    const std::int32_t id = points->WriteRow();
    ASSERT_EQ(id, 1);
    // A point is indexed as a box of no size, with X1 equal to X2 and Y1 equal to Y2.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Points_RTREE WHERE TAVRIK_RD=1 AND TAVRIK_X1=1200 AND"
                       " TAVRIK_X2=1200 AND TAVRIK_Y1=-3400 AND TAVRIK_Y2=-3400"),
              1);
    EXPECT_TRUE(points->StatsDirty());
}

TEST_F(LayerRows, LinesStoreTheirBlobAndBox)
{
    // The box takes the extremes of the three points whatever their order: x from 1 to 5, y from
    // -2 to 7.
    const std::int32_t id = InsertLine({{5, -2}, {1, 7}, {3, 3}});
    ASSERT_GT(id, 0);
    // The blob has 9 fixed bytes and 8 for each point, here 33.
    EXPECT_EQ(QueryInt("SELECT length(TAVRIK_GE) FROM Lines"), 9 + 8 * 3);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Lines_RTREE WHERE TAVRIK_X1=1 AND TAVRIK_X2=5 AND"
                       " TAVRIK_Y1=-2 AND TAVRIK_Y2=7"),
              1);
}

TEST_F(LayerRows, ValuesAreBoundByTheDeclaredTypeOfTheirField)
{
    ASSERT_TRUE(table->BeginInsert());
    // SQLite would store a value of another type in these columns, so typeof below proves that the
    // setters' values were converted. Text "12.7" loses its fraction and becomes 12.
    ASSERT_TRUE(table->SetText(0, "12.7"));   // int32 field
    // This one is not cut towards zero, which would give -12; the stored value is -13.
    ASSERT_TRUE(table->SetDouble(1, -12.5));  // int64 field
    ASSERT_TRUE(table->SetText(2, "2.25"));   // double field
    ASSERT_TRUE(table->SetBool(3, true));     // text field
    // An integer in a blob field becomes its four bytes, lowest first.
    ASSERT_TRUE(table->SetInt(4, 1));         // blob field
    // 0.4 is stored as false, so a plain test for non-zero would fail here.
    ASSERT_TRUE(table->SetDouble(5, 0.4));    // bool field
    ASSERT_EQ(table->WriteRow(), 1);
    EXPECT_EQ(QueryText("SELECT typeof(Count)||':'||Count FROM `Table`"), "integer:12");
    EXPECT_EQ(QueryText("SELECT typeof(Big)||':'||Big FROM `Table`"), "integer:-13");
    EXPECT_EQ(QueryText("SELECT typeof(Depth)||':'||Depth FROM `Table`"), "real:2.25");
    EXPECT_EQ(QueryText("SELECT typeof(Name)||':'||Name FROM `Table`"), "text:TRUE");
    EXPECT_EQ(QueryText("SELECT typeof(Data)||':'||hex(Data) FROM `Table`"), "blob:01000000");
    EXPECT_EQ(QueryText("SELECT typeof(Shown)||':'||Shown FROM `Table`"), "integer:0");

    // A later setter of the same field replaces the earlier value; an empty blob stays a blob.
    ASSERT_TRUE(table->BeginInsert());
    ASSERT_TRUE(table->SetDouble(0, 12.5));
    ASSERT_TRUE(table->SetInt(0, 7));
    ASSERT_TRUE(table->SetBlob(4, {}));
    ASSERT_EQ(table->WriteRow(), 2);
    // A NULL in Data would turn the whole joined text into NULL, so "blob0" also shows that the
    // empty blob was not stored as NULL.
    EXPECT_EQ(QueryText("SELECT Count||':'||typeof(Data)||length(Data) FROM `Table` WHERE "
                        "TAVRIK_ID=2"),
              "7:blob0");
}

TEST_F(LayerRows, UpdatesRewriteOnlyWhatWasSet)
{
    const std::int32_t id = InsertLine({{0, 0}, {10, 0}});
    ASSERT_TRUE(lines->BeginUpdate(id));
    // Unlike an insert, an update needs no geometry; the index row keeps its old box, with X2
    // still 10.
    ASSERT_TRUE(lines->SetText(3, "named"));
    EXPECT_EQ(lines->WriteRow(), id);
    EXPECT_EQ(QueryText("SELECT Name FROM Lines"), "named");
    EXPECT_EQ(QueryInt("SELECT TAVRIK_X2 FROM Lines_RTREE"), 10);

    const IntPoint moved[] = {{0, 0}, {20, 30}};
    ASSERT_TRUE(lines->BeginUpdate(id));
    ASSERT_TRUE(lines->SetGeometry(ShapeRef{kShapeLines, 2, 0, nullptr, moved}));
    ASSERT_TRUE(lines->SetInt(0, 4));
    EXPECT_EQ(lines->WriteRow(), id);
    EXPECT_EQ(QueryText("SELECT Name||Count FROM Lines"), "named4");
    // The new box ends at 20 and 30, which add up to 50.
    EXPECT_EQ(QueryInt("SELECT TAVRIK_X2+TAVRIK_Y2 FROM Lines_RTREE"), 50);

    // Nothing to write, or a row that does not exist: no row id.
    ASSERT_TRUE(lines->BeginUpdate(id));
    EXPECT_EQ(lines->WriteRow(), 0);
    // BeginUpdate does not look for the row, so an unknown or negative id shows only in the 0 from
    // WriteRow.
    ASSERT_TRUE(lines->BeginUpdate(999));
    ASSERT_TRUE(lines->SetInt(0, 1));
    EXPECT_EQ(lines->WriteRow(), 0);
    ASSERT_TRUE(lines->BeginUpdate(-5));
    ASSERT_TRUE(lines->SetInt(0, 1));
    EXPECT_EQ(lines->WriteRow(), 0);

    // A point layer moves its point in the index alone.
    const IntPoint p{1, 1};
    const IntPoint q{-8, 9};
    points->BeginInsert();
    points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &p});
    const std::int32_t pointId = points->WriteRow();
    ASSERT_TRUE(points->BeginUpdate(pointId));
    ASSERT_TRUE(points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &q}));
    EXPECT_EQ(points->WriteRow(), pointId);
    // X1 is -8 and Y2 is 9, so -8 * 100 + 9 gives -791.
    EXPECT_EQ(QueryInt("SELECT TAVRIK_X1*100+TAVRIK_Y2 FROM Points_RTREE"), -791);
}

TEST_F(LayerRows, DeleteRowRemovesTheIndexRowToo)
{
    const std::int32_t id = InsertLine({{0, 0}, {10, 0}});
    // Clears the dirty flag first, so that the flag seen after the delete can only come from
    // DeleteRow.
    ASSERT_TRUE(lines->UpdateStats());
    EXPECT_FALSE(lines->StatsDirty());
    EXPECT_TRUE(lines->DeleteRow(id));
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Lines"), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Lines_RTREE"), 0);
    EXPECT_TRUE(lines->StatsDirty());
    ASSERT_TRUE(lines->UpdateStats());
    // Deleting an id that has no row still succeeds and still marks the statistics dirty.
    EXPECT_TRUE(lines->DeleteRow(12345));
    EXPECT_TRUE(lines->StatsDirty());
}

TEST_F(LayerRows, UpdateStatsOfEmptyLayersWritesZeros)
{
    InsertLine({{-4, 2}, {6, 8}});
    ASSERT_TRUE(lines->UpdateStats());
    EXPECT_EQ(lines->Count(), 1);
    // IntRect lists x1, y1, x2, y2, while the query below joins x1, x2, y1, y2; hence -4,2,6,8
    // here and -4,6,2,8 there.
    EXPECT_EQ(lines->Extent(), (IntRect{-4, 2, 6, 8}));
    EXPECT_EQ(QueryText("SELECT TAVRIK_X1||','||TAVRIK_X2||','||TAVRIK_Y1||','||TAVRIK_Y2||','||"
                        "COUNT FROM TAVRIK_REGISTRY WHERE NAME='Lines'"),
              "-4,6,2,8,1");
    ASSERT_TRUE(lines->DeleteRow(1));
    ASSERT_TRUE(lines->UpdateStats());
    EXPECT_EQ(lines->Count(), 0);
    EXPECT_EQ(lines->Extent(), (IntRect{}));
    table->BeginInsert();
    table->WriteRow();
    ASSERT_TRUE(table->UpdateStats());
    EXPECT_EQ(QueryInt("SELECT COUNT FROM TAVRIK_REGISTRY WHERE NAME='Table'"), 1);
}

TEST_F(LayerRows, RenameMovesTablesIndexAndLookup)
{
    InsertLine({{0, 0}, {10, 0}});
    ASSERT_TRUE(lines->Rename("Roads"));
    // The second rename shows that the name in between is forgotten as well as the first one.
    ASSERT_TRUE(lines->Rename("Streets"));
    EXPECT_EQ(store.FindLayer("streets"), lines);
    EXPECT_EQ(store.FindLayer("roads"), nullptr);
    EXPECT_EQ(store.FindLayer("lines"), nullptr);
    EXPECT_TRUE(store.TableExists("Streets_RTREE"));
    EXPECT_FALSE(store.TableExists("Lines"));
    EXPECT_FALSE(lines->Rename("Streets"));
    EXPECT_FALSE(lines->Rename("streets"));  // the index already holds that key
    // Names clash without regard to case, so this one collides with the Points layer.
    EXPECT_FALSE(lines->Rename("POINTS"));
    EXPECT_FALSE(lines->Rename(""));
    EXPECT_FALSE(lines->Rename("tavrik_meta"));
    EXPECT_FALSE(lines->Rename("a`b"));
    // The refused renames must leave the current name untouched.
    EXPECT_EQ(lines->Name(), "Streets");
    store.Close();
    ASSERT_TRUE(store.Open(path));
    DataLayer* streets = store.FindLayer("Streets");
    ASSERT_NE(streets, nullptr);
    EXPECT_EQ(streets->Count(), 1);
}

TEST_F(LayerRows, NamesWithApostrophesAreBoundNotPasted)
{
    // Pasted between single quotes, this name would end the literal and rewrite other rows.
    const std::string crafted = "x' OR NAME<>'";
    ASSERT_TRUE(lines->Rename(crafted));
    // The condition would read NAME='x' OR NAME<>'' and match the other layers' rows too.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE NAME='Points'"), 1);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE NAME='Table'"), 1);
    ASSERT_TRUE(lines->SetMinScale(50000));
    ASSERT_TRUE(lines->SetMaxScale(2000));
    ASSERT_TRUE(lines->SetHidden(true));
    EXPECT_EQ(lines->MinScale(), 50000);
    EXPECT_EQ(lines->MaxScale(), 2000);
    EXPECT_TRUE(lines->IsHidden());
    // 50000 + 2000 + 1 gives 52001 only if a single row was written; three rows would give 156003.
    EXPECT_EQ(QueryInt("SELECT SUM(SCAMIN)+SUM(SCAMAX)+SUM(HIDE) FROM TAVRIK_REGISTRY"), 52001);
    // A style starts with a four-byte count, lowest byte first, and that many bytes follow: here
    // 2, then AB and CD.
    const std::vector<std::uint8_t> style = {2, 0, 0, 0, 0xAB, 0xCD};
    ASSERT_TRUE(lines->SetStyle(style));
    // COUNT of a column skips NULL, so this counts the layers that have a style.
    EXPECT_EQ(QueryInt("SELECT COUNT(STYLE) FROM TAVRIK_REGISTRY"), 1);
    ASSERT_TRUE(lines->UpdateStats());
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE COUNT<>0 OR TAVRIK_X2<>0"), 0);

    store.Close();
    ASSERT_TRUE(store.Open(path));
    DataLayer* reopened = store.FindLayer(crafted);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->MinScale(), 50000);
    EXPECT_TRUE(reopened->IsHidden());
    EXPECT_FALSE(store.FindLayer("Points")->IsHidden());
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(reopened->GetStyle(read));
    EXPECT_EQ(read, style);
    // The vector still holds the other layer's style here; a failed GetStyle has to empty it.
    EXPECT_FALSE(store.FindLayer("Points")->GetStyle(read));
    EXPECT_TRUE(read.empty());
}

TEST_F(LayerRows, StyleBlobsMustHoldTheirWholeCount)
{
    // The count says 5 but one byte follows. The next blob is too short even for its count, and
    // the last has a count of 0 and nothing after it, which is valid.
    const std::vector<std::uint8_t> mismatched = {5, 0, 0, 0, 1};
    EXPECT_FALSE(lines->SetStyle(mismatched));
    EXPECT_FALSE(lines->SetStyle(std::vector<std::uint8_t>{1, 0}));
    EXPECT_TRUE(lines->SetStyle(std::vector<std::uint8_t>{0, 0, 0, 0}));

    struct Case {
        const char* blob;  // hex
        bool ok;
        std::size_t kept;
    };
    // The count FFFFFFFF plus its own four bytes would wrap to 3 in 32 bits and seem to fit. In
    // the last case two bytes follow the one that is counted; they are cut off and 4 + 1 bytes are
    // kept.
    const Case cases[] = {{"010203", false, 0},
                          {"0500000001", false, 0},
                          {"FFFFFFFF01", false, 0},
                          {"0100000001", true, 5},
                          {"01000000010203", true, 5}};
    for (const Case& c : cases) {
        // SetStyle refuses blobs with missing bytes, so they are put into the registry directly.
        ASSERT_TRUE(store.Exec(std::string("UPDATE TAVRIK_REGISTRY SET STYLE=x'") + c.blob +
                               "' WHERE NAME='Lines'"));
        std::vector<std::uint8_t> read = {9};
        EXPECT_EQ(lines->GetStyle(read), c.ok) << c.blob;
        EXPECT_EQ(read.size(), c.kept) << c.blob;
    }
}

}  // namespace
}  // namespace Tavrik
