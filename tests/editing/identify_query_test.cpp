// The identify query on hit lists made by hand: rows per hit and attribute with their row and
// hit indexes, the message, hidden objects returned by the search or only recorded in the box,
// and a hidden-object table that exists but cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "editing/identify_query.h"
#include "tests/s57/to_oec_support.h"
#include "tests/support/temp_folder.h"

namespace {

using Tavrik::FeatureKey;
using Tavrik::IntPoint;
using Tavrik::IntRect;
using Tavrik::test::TempFolder;

// Hand-made hits, and in some tests a hidden-object table saved to a temporary folder, go into
// IdentifyQuery::QueryObjects, and the rows, message and button text that come back are checked.
// Expected texts are UTF-8 literals converted to UTF-16 for the comparison. The query reads the
// table from the folder itself, so a test has to save it before it queries. The selected hit is a
// global that both constructing a hit and running a query can change, so the order of those steps
// counts as well.
std::u16string U(const std::string& text) { return Tavrik::FromUtf8(text); }

IdentifyHit Hit(std::int32_t index, std::int32_t classCode, FeatureKey key, IntPoint at, std::size_t attributeCount)
{
    IdentifyHit hit;
    hit.kind = 1;
    hit.index = index;
    hit.classCode = classCode;
    hit.key = key;
    hit.dataset = "US4MD81M";
    hit.className = U("物标" + std::to_string(index));
    hit.geometry.Edit().AppendPoint(at.x, at.y);
    hit.bounds = {at.x, at.y, at.x, at.y};
    // Attributes are listed by name, so the counter's order holds only up to ten of them: 属性10
    // would sort before 属性2.
    for (std::size_t i = 0; i < attributeCount; ++i) hit.attributes[U("属性" + std::to_string(i))] = "值" + std::to_string(i);
    return hit;
}

class IdentifyQueryTest : public testing::Test {
protected:
    // The trailing slash matters, since the file name is appended to this string directly.
    std::string Folder() const { return folder_.Path().string() + "/"; }
    void SaveTable(const Tavrik::HiddenObjectTable& table) const
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(table.Save(Folder() + Tavrik::kHiddenObjectFileName));
    }

    TempFolder folder_;
};

TEST_F(IdentifyQueryTest, ThreeHitsWithTwoNoneAndFiveAttributesGiveTenRows)
{
    const std::vector<IdentifyHit> hits = {Hit(0, 75, {1, 1, 550}, {10, 10}, 2), Hit(1, 43, {2, 1, 550}, {20, 20}, 0),
                                           Hit(2, 159, {3, 1, 550}, {30, 30}, 5)};
    // Starting from no selection means that the 0 expected below has to come from the query.
    g_identifySelectedHit = -1;
    const IdentifyQueryResult result = IdentifyQuery::QueryObjects(hits, {0, 0, 100, 100}, Folder());
    // The count is the 3 objects, not the 10 rows.
    EXPECT_EQ(result.message, U("[US4MD81M]共查询到 [3] 个物标"));
    ASSERT_EQ(result.rows.size(), 10u);
    // Object row, its attributes in name order, then the next object.
    const struct {
        const char* text;
        std::uint8_t objectRow;
        std::int32_t hitIndex;
        const char* value;
    } expected[] = {{"物标0", 1, 0, ""},  {"属性0", 0, 0, "值0"}, {"属性1", 0, 0, "值1"}, {"物标1", 1, 1, ""},
                    {"物标2", 1, 2, ""},  {"属性0", 0, 2, "值0"}, {"属性1", 0, 2, "值1"}, {"属性2", 0, 2, "值2"},
                    {"属性3", 0, 2, "值3"}, {"属性4", 0, 2, "值4"}};
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const IdentifyRow& row = result.rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.text, U(expected[i].text));
        EXPECT_EQ(row.objectRow, expected[i].objectRow);
        EXPECT_EQ(row.rowIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(row.hitIndex, expected[i].hitIndex);
        EXPECT_EQ(row.value, U(expected[i].value));
        EXPECT_EQ(row.key, hits[static_cast<std::size_t>(row.hitIndex)].key);
        EXPECT_EQ(row.hidden, 0);
        ASSERT_EQ(row.geometry.Get().PointCount(), 1);
        EXPECT_EQ(row.geometry.Get().Points()[0], hits[static_cast<std::size_t>(row.hitIndex)].geometry.Get().Points()[0]);
    }
    ASSERT_EQ(result.objectRows.size(), 3u);
    // Object 0 takes rows 0 to 2 and object 1 only row 3, so the third object starts at row 4.
    EXPECT_EQ(result.objectRows[2].rowIndex, 4);
    EXPECT_EQ(result.selectedRow, 0);
    EXPECT_EQ(g_identifySelectedHit, 0);
    EXPECT_TRUE(result.hideButtonEnabled);
    EXPECT_EQ(result.hideButtonText, U("隐藏"));
    EXPECT_FALSE(result.hiddenTableUnreadable);
}

TEST_F(IdentifyQueryTest, NothingFoundStillListsTheHiddenObjectsOfTheBox)
{
    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectTable::Entry(table.points, {7, 1, 550}) = {75, 50, 50};
    Tavrik::HiddenObjectTable::Entry(table.points, {8, 1, 550}) = {75, 500, 500};  // outside
    // Two of these three soundings lie in the box; the key still gets a single row, placed at the
    // first of them, (40, 40).
    table.AddPoints({9, 1, 550}, {{40, 40}, {60, 60}, {900, 900}});
    Tavrik::HiddenObjectTable::Entry(table.lines, {10, 1, 550}) = {43, 100, 100};  // on the border
    Tavrik::HiddenObjectTable::Entry(table.areas, {11, 1, 550}) = {-5, 0, 0};      // unknown class
    SaveTable(table);
    const IdentifyQueryResult result = IdentifyQuery::QueryObjects({}, {0, 0, 100, 100}, Folder());
    EXPECT_EQ(result.message, U("请使用鼠标左键点击或右键拉框查询"));
    ASSERT_EQ(result.rows.size(), 4u);
    const struct {
        std::int32_t id;
        std::int32_t classCode;
        IntPoint at;
    } expected[] = {{7, 75, {50, 50}}, {9, -1, {40, 40}}, {10, 43, {100, 100}}, {11, -5, {0, 0}}};
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const IdentifyRow& row = result.rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.key.id, static_cast<std::uint32_t>(expected[i].id));
        // For soundings the table keeps positions without a class, so key 9 comes back with -1.
        EXPECT_EQ(row.classCode, expected[i].classCode);
        EXPECT_EQ(row.rowIndex, static_cast<std::int32_t>(i));
        // With no hits in front of them, the hidden objects are numbered from 0, so both indexes
        // agree.
        EXPECT_EQ(row.hitIndex, row.rowIndex);
        EXPECT_EQ(row.hidden, 1);
        // Entries from the line and area tables are listed as points too, since the table holds
        // just one position for each.
        EXPECT_EQ(row.kind, 1);
        EXPECT_EQ(row.objectRow, 1);
        ASSERT_EQ(row.geometry.Get().PointCount(), 1);
        EXPECT_EQ(row.geometry.Get().Points()[0], expected[i].at);
    }
    EXPECT_EQ(result.rows[1].text, U("水深点"));  // one row for the two soundings of a key
    EXPECT_TRUE(result.rows[3].text.empty());
    EXPECT_EQ(result.objectRows.size(), 4u);
    EXPECT_EQ(result.hideButtonText, U("显示"));
    // An all-zero rectangle lists no hidden object.
    EXPECT_TRUE(IdentifyQuery::QueryObjects({}, {}, Folder()).rows.empty());
}

TEST_F(IdentifyQueryTest, AHiddenObjectTheSearchReturnedIsListedOnce)
{
    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectTable::Entry(table.lines, {2, 1, 550}) = {43, 20, 20};
    table.AddPoints({5, 1, 550}, {{30, 30}});
    SaveTable(table);
    IdentifyHit sounding = Hit(2, 129, {5, 1, 550}, {31, 30}, 1);  // another sounding of that key
    const std::vector<IdentifyHit> hits = {Hit(0, 75, {1, 1, 550}, {10, 10}, 0), Hit(1, 43, {2, 1, 550}, {20, 20}, 1),
                                           sounding};
    // The key is in the table, but only with (30, 30), so the sounding at (31, 30) does not count
    // as hidden.
    EXPECT_FALSE(IdentifyQuery::IsHiddenHit(table, hits[2]));
    // Only the local hit moves. The vector holds its own deep copy, so hits[2] stays at (31, 30)
    // and its row is expected as shown.
    sounding.geometry.Edit().Points()[0] = {30, 30};
    EXPECT_TRUE(IdentifyQuery::IsHiddenHit(table, sounding));
    const IdentifyQueryResult result = IdentifyQuery::QueryObjects(hits, {0, 0, 100, 100}, Folder());
    // The hits give 1 + 2 + 2 rows. Both table entries lie in the box, so listing them again would
    // make 7.
    ASSERT_EQ(result.rows.size(), 5u);  // the hidden line and sounding key have rows already
    EXPECT_EQ(result.rows[0].hidden, 0);
    EXPECT_EQ(result.rows[1].hidden, 1);
    EXPECT_EQ(result.rows[2].hidden, 1);  // its attribute row carries the flag too
    EXPECT_EQ(result.rows[3].hidden, 0);  // not the hidden sounding of its key
    EXPECT_EQ(result.rows[3].key, (FeatureKey{5, 1, 550}));
    EXPECT_EQ(result.hideButtonText, U("隐藏"));
}

TEST_F(IdentifyQueryTest, AnUnreadableTableIsReportedAndKept)
{
    const std::string path = Folder() + Tavrik::kHiddenObjectFileName;
    {
        // The inner block closes the stream, so the bytes are written out before the query opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << "FTB but not a table";
    }
    const std::vector<IdentifyHit> hits = {Hit(0, 75, {1, 1, 550}, {10, 10}, 1)};
    const IdentifyQueryResult result = IdentifyQuery::QueryObjects(hits, {0, 0, 100, 100}, Folder());
    EXPECT_TRUE(result.hiddenTableUnreadable);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The text written above is 19 bytes long; a different size would mean that something had been
    // written over it.
    EXPECT_EQ(std::filesystem::file_size(path), 19u);
    // The message is the normal one, so a caller has to look at the flag to learn that the table
    // could not be read.
    EXPECT_EQ(result.message, U("[US4MD81M]共查询到 [1] 个物标"));
    ASSERT_EQ(result.rows.size(), 2u);  // shown as if nothing were hidden
    EXPECT_EQ(result.rows[0].hidden, 0);
}

TEST(IdentifyHitTest, CopiesAreDeepAndANewHitForgetsTheSelection)
{
    // Has to be set before the hit is constructed, since construction is what resets it; a value
    // other than -1 makes the reset visible.
    g_identifySelectedHit = 3;
    IdentifyHit hit;
    EXPECT_EQ(g_identifySelectedHit, -1);
    EXPECT_EQ(hit.kind, kIdentifyKindNone);
    EXPECT_EQ(hit.index, -1);
    EXPECT_EQ(hit.classCode, -1);
    hit.geometry.Edit().AppendPoint(1, 2);
    hit.geometry.Edit().AppendPoint(3, 4);
    hit.geometry.Edit().AppendPoint(5, 6);
    // Parts of 2 and 1 cover the three points, which gives the copy both a point list and a part
    // list to duplicate.
    hit.geometry.Edit().AddPart(2);
    hit.geometry.Edit().AddPart(1);
    IdentifyHit copy = hit;
    // Changed after the copy was made: storage shared between the two would show (9, 9) in the
    // copy.
    hit.geometry.Edit().Points()[0] = {9, 9};
    ASSERT_EQ(copy.geometry.Get().PointCount(), 3);
    ASSERT_EQ(copy.geometry.Get().PartCount(), 2);
    EXPECT_EQ(copy.geometry.Get().Points()[0], (IntPoint{1, 2}));
    EXPECT_EQ(copy.geometry.Get().PartSizes()[1], 1);
}

}  // namespace
