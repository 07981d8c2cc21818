// The identify list's selection: Ctrl and Shift taps, what a tapped row shows, and the objects
// and classes the dialog's commands take from the selected rows (each once).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/code_page.h"
#include "editing/identify_query.h"
#include "editing/identify_convert.h"
#include "editing/identify_selection.h"

namespace {

struct Tap {
    std::int32_t row;
    bool ctrl, shift;
};

std::set<std::int32_t> After(std::vector<Tap> taps, std::int32_t rowCount = 10)
{
    IdentifyRowSelection selection;
    for (const Tap& tap : taps) selection.Tap(tap.row, tap.ctrl, tap.shift, rowCount);
    return selection.rows;
}

TEST(IdentifyRowSelection, CtrlAndShiftTapsFollowTheAnchor)
{
    EXPECT_EQ(After({{3, false, false}}), (std::set<std::int32_t>{3}));
    // Shift right after a query: the range starts at row 0.
    EXPECT_EQ(After({{5, false, true}}), (std::set<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(After({{6, false, false}, {4, false, true}}), (std::set<std::int32_t>{4, 5, 6}));
    // Ctrl toggles and moves the anchor; Ctrl+Shift adds a range and keeps the rest.
    EXPECT_EQ(After({{2, false, false}, {2, true, false}}), (std::set<std::int32_t>{}));
    EXPECT_EQ(After({{1, false, false}, {7, true, false}, {9, true, true}}), (std::set<std::int32_t>{1, 7, 8, 9}));
    EXPECT_EQ(After({{1, false, false}, {7, true, false}, {5, false, true}}), (std::set<std::int32_t>{5, 6, 7}));
    // A range covers existing rows only.
    EXPECT_EQ(After({{8, false, true}}, 4), (std::set<std::int32_t>{0, 1, 2, 3}));

    IdentifyRowSelection selection;
    selection.Tap(6, false, false, 10);
    selection.Tap(2, true, false, 10);
    selection.Prune(5);
    EXPECT_EQ(selection.rows, (std::set<std::int32_t>{2}));
    selection.Prune(2);
    EXPECT_TRUE(selection.rows.empty());
    EXPECT_EQ(selection.anchor, -1);
}

// The auxiliary-chart manager's list: a range tap without an anchor among the rows anchors at the
// row tapped, which it selects alone; the next range runs from there.
TEST(IdentifyRowSelection, ARangeWithoutAnAnchorCanStartAtTheTappedRow)
{
    IdentifyRowSelection selection;
    selection.unanchored = IdentifyRowSelection::Unanchored::kFromTappedRow;
    selection.Tap(5, false, true, 10);
    EXPECT_EQ(selection.rows, (std::set<std::int32_t>{5}));
    EXPECT_EQ(selection.anchor, 5);
    selection.Tap(3, false, true, 10);
    EXPECT_EQ(selection.rows, (std::set<std::int32_t>{3, 4, 5}));
    // Ctrl and Shift with the anchor past the rows (they became fewer) start at the row too.
    selection.anchor = 12;
    selection.Tap(1, true, true, 10);
    EXPECT_EQ(selection.rows, (std::set<std::int32_t>{1, 3, 4, 5}));
}

IdentifyHit Hit(std::int32_t index, std::int32_t classCode, std::size_t attributes)
{
    IdentifyHit hit;
    hit.kind = 1;
    hit.index = index;
    hit.classCode = classCode;
    hit.key = {static_cast<std::uint32_t>(100 + index), 1, 550};
    hit.geometry.Edit().AppendPoint(1000 * index, 2000);
    hit.bounds = {1000 * index, 2000, 1000 * index + 10, 2020};
    for (std::size_t i = 0; i < attributes; ++i)
        hit.attributes[Tavrik::FromUtf8("属性" + std::to_string(i))] = "值" + std::to_string(i);
    return hit;
}

class IdentifySelectionTest : public testing::Test {
protected:
    // Hit 0 with two attributes (rows 0-2), hit 1 of the same class (3-4), hit 2 of another (5).
    void SetUp() override
    {
        hits_ = {Hit(0, 75, 2), Hit(1, 75, 1), Hit(2, 17, 0)};
        rows_ = IdentifyQuery::QueryObjects(hits_, {}, "/nonexistent/").rows;
        ASSERT_EQ(rows_.size(), 6u);
    }
    IdentifyRowSelection Select(std::set<std::int32_t> rows)
    {
        IdentifyRowSelection selection;
        selection.rows = std::move(rows);
        return selection;
    }

    std::vector<IdentifyHit> hits_;
    std::vector<IdentifyRow> rows_;
};

TEST_F(IdentifySelectionTest, AnObjectWithItsAttributeRowsCountsOnceButIsConvertedPerRow)
{
    const IdentifyRowSelection selection = Select({0, 1, 2, 4});
    EXPECT_EQ(SelectedHitIndexes(rows_, selection), (std::set<std::int32_t>{0, 1}));
    EXPECT_EQ(SelectedClassCodes(rows_, selection), (std::vector<std::int32_t>{75}));
    EXPECT_EQ(HitsToConvert(rows_, selection, hits_.size()), (std::vector<std::int32_t>{0, 0, 0, 1}))
        << "conversion takes every selected row on its own";
    const IdentifyRowShown shown = ShowIdentifyRow(rows_, hits_, selection, 2);
    EXPECT_EQ(shown.valueText, Tavrik::FromUtf8("值1"));
    EXPECT_EQ(shown.selectedHit, 0);
    ASSERT_EQ(shown.highlightRows.size(), 2u);
    EXPECT_EQ(shown.highlightRows[0].hitIndex, 0);
    EXPECT_TRUE(shown.centreOnBounds);
    EXPECT_EQ(shown.bounds, hits_[0].bounds);
    EXPECT_TRUE(shown.commandsEnabled && shown.convertEnabled);
    EXPECT_EQ(shown.hideButtonText, Tavrik::FromUtf8("隐藏"));
    // Two classes, in list order.
    EXPECT_EQ(SelectedClassCodes(rows_, Select({5, 0})), (std::vector<std::int32_t>{75, 17}));
}

TEST_F(IdentifySelectionTest, AHiddenObjectTheSearchDidNotReturnCentresOnItsPositionAndCannotBeConverted)
{
    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectTable::Entry(table.points, {900, 1, 550}) = {17, 4000, 5000};
    std::vector<IdentifyRow> highlight;
    IdentifyQuery::AddHiddenInBox({0, 0, 10000, 10000}, rows_, highlight, table);
    ASSERT_EQ(rows_.size(), 7u);
    const IdentifyRowShown shown = ShowIdentifyRow(rows_, hits_, Select({6}), 6);
    EXPECT_FALSE(shown.centreOnBounds);
    EXPECT_EQ(shown.centre, (Tavrik::IntPoint{4000, 5000}));
    EXPECT_TRUE(shown.commandsEnabled);
    EXPECT_FALSE(shown.convertEnabled);
    EXPECT_EQ(shown.hideButtonText, Tavrik::FromUtf8("显示"));
    EXPECT_TRUE(HitsToConvert(rows_, Select({6}), hits_.size()).empty());
    // An empty selection (Ctrl took the last row away) disables the commands.
    EXPECT_FALSE(ShowIdentifyRow(rows_, hits_, Select({}), 6).commandsEnabled);
}

}  // namespace

namespace {

TEST(IdentifyConvert, ObjectsOfSeveralPartsAreNeverFlattened)
{
    IdentifyHit line;
    line.kind = 2;
    Tavrik::GeometryI& parts = line.geometry.Edit();
    for (const Tavrik::IntPoint p : {Tavrik::IntPoint{0, 0}, {10, 0}, {50, 50}, {60, 60}, {70, 70}}) parts.AppendPoint(p.x, p.y);
    ASSERT_TRUE(parts.AddPart(2));
    ASSERT_TRUE(parts.AddPart(3));
    EXPECT_EQ(CorrectionVertexLists(line),
              (std::vector<std::vector<Tavrik::IntPoint>>{{{0, 0}, {10, 0}}, {{50, 50}, {60, 60}, {70, 70}}}));
    IdentifyHit area = line;
    area.kind = 3;
    EXPECT_EQ(CorrectionVertexLists(area), (std::vector<std::vector<Tavrik::IntPoint>>{{{0, 0}, {10, 0}}}));
    IdentifyHit point;
    point.kind = 1;
    EXPECT_EQ(CorrectionVertexLists(point), (std::vector<std::vector<Tavrik::IntPoint>>{{{0, 0}}}));
    IdentifyHit single;
    single.kind = 2;
    single.geometry.Edit().AppendPoint(1, 2);
    single.geometry.Edit().AppendPoint(3, 4);
    EXPECT_EQ(CorrectionVertexLists(single), (std::vector<std::vector<Tavrik::IntPoint>>{{{1, 2}, {3, 4}}}));
}

}  // namespace
