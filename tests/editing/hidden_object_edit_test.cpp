// Hiding and showing identified objects, and the save step of the two global tables: what the
// table records per kind, how the rows follow, and that a change the workspace session refuses
// leaves the previous file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cloud/workspace_session.h"
#include "core/label_points.h"
#include "editing/global_table_save.h"
#include "editing/hidden_object_edit.h"
#include "editing/identify_query.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

namespace {

using Tavrik::FeatureKey;
using Tavrik::IntPoint;

// Identify hits are built by hand, turned into list rows by the real query, and passed with those
// rows through HiddenObjectEdit, whose table and row flags are then compared with known values.
// Hits are addressed by their position in the vector, which the rows repeat as hitIndex, so the
// order in which a test lists its hits matters. The save test uses a workspace session on a
// temporary folder instead: it sets the session's state, saves, and reads back both the file and
// the session's entry for it.
IdentifyHit Hit(std::int32_t index, std::uint8_t kind, std::int32_t classCode, FeatureKey key,
                std::vector<IntPoint> points)
{
    IdentifyHit hit;
    hit.kind = kind;
    hit.index = index;
    hit.classCode = classCode;
    hit.key = key;
    for (const IntPoint& p : points) hit.geometry.Edit().AppendPoint(p.x, p.y);
    return hit;
}

// The empty box and the folder that does not exist keep any recorded table out, so the rows start
// as shown. These hits have no attributes, which gives one row per hit, in hit order.
std::vector<IdentifyRow> RowsOf(const std::vector<IdentifyHit>& hits)
{
    return IdentifyQuery::QueryObjects(hits, {}, "/nonexistent/").rows;
}

const FeatureKey kSoundings{7, 1, 550};
const FeatureKey kLine{8, 1, 550};
const FeatureKey kArea{9, 1, 550};
const FeatureKey kBuoy{10, 1, 550};

// Two soundings of one sounding object, a buoy, a line and a square area.
std::vector<IdentifyHit> Hits()
{
    return {Hit(0, 1, kSoundingClassCode, kSoundings, {{100, 100}}),
            Hit(1, 1, kSoundingClassCode, kSoundings, {{200, 100}}),
            Hit(2, 1, 17, kBuoy, {{300, 300}, {400, 400}}),
            Hit(3, 2, 30, kLine, {{0, 0}, {1000, 0}, {1000, 1000}}),
            Hit(4, 3, 42, kArea, {{0, 0}, {0, 600}, {600, 600}, {600, 0}, {0, 0}})};
}

TEST(HiddenObjectEdit, EachKindRecordsItsPositionAndShowingUndoesOnlyThatObject)
{
    const std::vector<IdentifyHit> hits = Hits();
    std::vector<IdentifyRow> rows = RowsOf(hits);
    HiddenObjectEdit edit;
    edit.Hide(hits, {0, 2, 3, 4}, rows);
    EXPECT_EQ(edit.table.soundings.at(kSoundings), (std::vector<IntPoint>{{100, 100}}));
    // The buoy has two points, and the first one is recorded.
    EXPECT_EQ(edit.table.points.at(kBuoy), (Tavrik::HiddenObject{17, 300, 300}));
    // Of the line's three vertices the corner (1000, 0) is recorded, which is also halfway along
    // its length of 2000.
    EXPECT_EQ(edit.table.lines.at(kLine), (Tavrik::HiddenObject{30, 1000, 0}));
    Tavrik::IntRect bounds;
    const IntPoint label = Tavrik::PolygonLabelPoint(hits[4].geometry.Get().Points(), 5, bounds);
    EXPECT_EQ(edit.table.areas.at(kArea), (Tavrik::HiddenObject{42, label.x, label.y}));
    // Hit 1 has the same key as the hidden hit 0, yet its row has to stay shown: a sounding is
    // matched by position as well as by key.
    for (const IdentifyRow& row : rows) EXPECT_EQ(row.hidden, row.hitIndex == 1 ? 0 : 1) << row.rowIndex;

    // The other sounding of the object joins the first; showing one leaves the other hidden.
    edit.Hide(hits, {1}, rows);
    EXPECT_EQ(edit.table.soundings.at(kSoundings).size(), 2u);
    std::vector<IdentifyRow> highlight;
    edit.Show(hits, {0}, rows, highlight);
    EXPECT_EQ(edit.table.soundings.at(kSoundings), (std::vector<IntPoint>{{200, 100}}));
    // When the last sounding goes, its key has to go too; an entry left with an empty list would
    // fail the empty() check below.
    edit.Show(hits, {1, 2, 3, 4}, rows, highlight);
    EXPECT_TRUE(edit.table.soundings.empty());
    EXPECT_TRUE(edit.table.points.empty() && edit.table.lines.empty() && edit.table.areas.empty());
    for (const IdentifyRow& row : rows) EXPECT_EQ(row.hidden, 0);
}

TEST(HiddenObjectEdit, ShowingAnObjectTheSearchDidNotReturnRemovesItsRows)
{
    // The table holds a buoy the search did not find; the query adds a row for it in the box.
    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectTable::Entry(table.points, kBuoy) = {17, 50, 50};
    Tavrik::HiddenObjectTable::Entry(table.lines, kLine) = {30, 60, 60};
    const std::vector<IdentifyHit> hits = {Hit(0, 3, 42, kArea, {{0, 0}, {0, 100}, {100, 100}, {0, 0}})};
    std::vector<IdentifyRow> rows = RowsOf(hits);
    std::vector<IdentifyRow> highlight;
    // One row comes from the hit and two from the table, points before lines, so rows[1] is the
    // buoy and rows[2] the line.
    IdentifyQuery::AddHiddenInBox({0, 0, 100, 100}, rows, highlight, table);
    ASSERT_EQ(rows.size(), 3u);
    // Read before Show, which removes this row. With a single hit, an index of 1 or more lies past
    // the hits, so Show has to find the object through its row.
    const std::int32_t buoyHitIndex = rows[1].hitIndex;
    ASSERT_GE(buoyHitIndex, 1);

    HiddenObjectEdit edit;
    edit.table = table;
    edit.Show(hits, {buoyHitIndex}, rows, highlight);
    EXPECT_EQ(edit.table.points.count(kBuoy), 0u);
    EXPECT_EQ(edit.table.lines.count(kLine), 1u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].key, kLine);
    // The line moves up from row 2 to row 1, and its rowIndex has to be renumbered to match.
    EXPECT_EQ(rows[1].rowIndex, 1);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].key, kLine);
}

TEST(HiddenObjectEdit, AnUnreadableTableIsReportedAndLeftInPlace)
{
    Tavrik::test::TempFolder folder;
    HiddenObjectEdit edit;
    // Nothing has been written yet: a missing table loads successfully, unlike one that cannot be
    // parsed.
    EXPECT_TRUE(edit.LoadTable(folder.File("global.ftb")));
    const std::string path = folder.Write("global.ftb", "not a table");
    EXPECT_FALSE(edit.LoadTable(path));
    EXPECT_TRUE(std::filesystem::exists(path));
}

class GlobalTableSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.OpenConfig(folder_.File("settings.cfg")));
        session_.UseStorage(&config_, folder_.Dir(), "0123456789ABCDEF");
        session_.name = "workspace";
        session_.state = kSessionUsable;
        session_.editMode = true;
    }
    void TearDown() override { config_.Close(); }

    std::string Content(const std::string& name) const
    {
        std::ifstream in(folder_.File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Members are destroyed in reverse order, so the folder outlives the config and the session
    // that use it; TearDown has closed the config by then.
    Tavrik::test::TempFolder folder_;
    Tavrik::SqliteBase config_;
    WorkspaceSession session_;
};

TEST_F(GlobalTableSaveTest, ARefusedChangeWritesNothingAndAnAcceptedOneIsMarkedFirst)
{
    folder_.Write("global.ftb", "previous copy");
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    // Each pass breaks one condition only: first edit mode is off with no refresh pending, then
    // edit mode is on with a refresh pending.
    for (const bool pending : {false, true}) {
        // Outside edit mode, and with a list refresh pending, the session refuses.
        session_.editMode = pending;
        session_.refreshPending = pending;
        EXPECT_EQ(SaveGlobalTable(session_, "global.ftb", bytes), GlobalTableSave::kRefused);
        EXPECT_EQ(Content("global.ftb"), "previous copy");
        WorkspaceFileEntry entry;
        EXPECT_FALSE(session_.LookupFile("global.ftb", entry));
    }
    session_.editMode = true;
    session_.refreshPending = false;
    EXPECT_EQ(SaveGlobalTable(session_, "global.smc", bytes), GlobalTableSave::kSaved);
    EXPECT_EQ(Content("global.smc"), "new");
    WorkspaceFileEntry entry;
    ASSERT_TRUE(session_.LookupFile("global.smc", entry));
    EXPECT_EQ(entry.state, Added);

    // A folder in the file's place cannot be replaced: reported, and nothing else is touched.
    std::filesystem::remove(folder_.File("global.ftb"));
    std::filesystem::create_directory(folder_.File("global.ftb"));
    // The session still accepts changes, as the save above showed, so this failure comes from the
    // write and has to be told apart from a refusal.
    EXPECT_EQ(SaveGlobalTable(session_, "global.ftb", bytes), GlobalTableSave::kWriteFailed);
}

}  // namespace
