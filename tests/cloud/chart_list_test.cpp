// The chart list's rows, the checked charts kept by name, and the catalogue edits of the chart
// module: deleting checked charts and removing the base map.
#include "cloud/catalog_edits.h"
#include "cloud/chart_list_rows.h"
#include "cloud/chart_selection.h"
#include "tests/cloud/chart_catalog_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tavrik::test {
namespace {

// Follows the chart list from catalogue to deletion. BuildChartListRows makes rows from the
// library and the session's file list, ChartSelection keeps the checked charts by name over such
// rows, and DeleteCharts takes those names and changes library, session and disk together. The
// selection tests work on hand-made rows, while the others build a real catalogue with
// ChartCatalogFixture. Deletions are checked in four places: the data file, the library in memory,
// the catalogue reloaded from disk and the session's file state.
std::vector<std::string> NamesOf(const std::vector<ChartListRow>& rows)
{
    std::vector<std::string> names;
    for (const ChartListRow& row : rows) names.push_back(row.name);
    return names;
}

// Sets only the auxiliary flag and the name, which is enough for taps because the selection goes
// by name. A test that needs extents has to fill them in itself.
std::vector<ChartListRow> RowsNamed(const std::vector<std::string>& names)
{
    std::vector<ChartListRow> rows;
    for (const std::string& name : names) rows.push_back(ChartListRow{false, name});
    return rows;
}

TEST(ChartListRows, ListedChartsInDrawOrderWithoutBaseMapsOrUnlistedOrRemovedFiles)
{
    ChartCatalogFixture fixture;
    // The expected rows run from scale 500000 down to 1000, and A comes before B at the same 20000
    // although B is catalogued first.
    fixture.Build({{"world", kCellKindOde, 100000000}, {"web", kCellKindOde, 100000000},
                   {"B", kCellKindOec, 20000}, {"A", kCellKindOec, 20000}, {"COARSE", kCellKindOec, 500000},
                   {"AUX", kCellKindOde, 1000}, {"GONE", kCellKindOec, 1000}, {"UNLISTED", kCellKindOec, 1000}});
    ASSERT_TRUE(fixture.session.RemoveFiles({"UNLISTED.oec"}));
    // Erasing the entry leaves a chart that the catalogue still knows but the session's list does
    // not.
    fixture.session.files.erase(fixture.session.FindFile("UNLISTED.oec"));
    // Succeeds only if the name is matched to GONE.oec without regard to case.
    ASSERT_TRUE(fixture.session.RemoveFile("gone.OEC"));

    const auto rows = BuildChartListRows(fixture.library, fixture.session);
    EXPECT_EQ(NamesOf(rows), (std::vector<std::string>{"COARSE", "A", "B", "AUX"}));
    EXPECT_FALSE(rows[0].auxiliary);
    EXPECT_TRUE(rows[3].auxiliary);
    EXPECT_EQ(rows[3].FileName(), "AUX.ode");
    EXPECT_EQ(rows[0].scale, 500000);
}

TEST(ChartListRows, OnlyBaseMapsGiveNoRows)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"world", kCellKindOde, 100000000}, {"web", kCellKindOde, 100000000}});
    EXPECT_TRUE(BuildChartListRows(fixture.library, fixture.session).empty());
}

// The index may lie outside the rows, as 9 and -1 do in the cases below, to stand for a tap that
// hits no row.
struct Tap {
    std::int32_t index;
    bool ctrl;
    bool shift;
};

struct TapCase {
    const char* what;
    std::vector<Tap> taps;
    // Must be written in sorted order, because it is compared with the names as the selection's
    // ordered set yields them.
    std::vector<std::string> checked;
    std::int32_t anchor;
};

TEST(ChartSelection, TapsWithCtrlAndShift)
{
    const auto rows = RowsNamed({"a", "b", "c", "d", "e"});
    // In the shift case with earlier checks, Ctrl on 4 checks e, the plain tap on 1 leaves only b
    // and anchors there, and Shift on 0 gives a and b: a range may run upwards, and the anchor
    // stays at 1. With Ctrl and Shift the range 0 to 2 is added to e instead of replacing it.
    const std::vector<TapCase> cases{
        {"plain tap checks one row", {{1, false, false}, {3, false, false}}, {"d"}, 3},
        {"ctrl toggles and anchors", {{1, false, false}, {3, true, false}, {1, true, false}}, {"d"}, 1},
        {"shift ranges from the anchor", {{1, false, false}, {3, false, true}}, {"b", "c", "d"}, 1},
        {"shift replaces earlier checks", {{4, true, false}, {1, false, false}, {0, false, true}}, {"a", "b"}, 1},
        {"ctrl shift adds the range", {{4, false, false}, {0, true, false}, {2, true, true}}, {"a", "b", "c", "e"}, 0},
        {"shift without anchor checks the row", {{2, false, true}}, {"c"}, 2},
        {"tap outside clears", {{1, false, false}, {9, false, false}}, {}, 1},
        {"ctrl tap outside keeps", {{1, false, false}, {-1, true, false}}, {"b"}, 1},
    };
    for (const TapCase& test : cases) {
        SCOPED_TRACE(test.what);
        ChartSelection selection;
        for (const Tap& tap : test.taps) selection.TapRow(rows, tap.index, tap.ctrl, tap.shift);
        EXPECT_EQ(std::vector<std::string>(selection.Names().begin(), selection.Names().end()), test.checked);
        EXPECT_EQ(selection.AnchorRow(rows), test.anchor);
    }
}

TEST(ChartSelection, RowsFollowTheNamesWhenTheListIsRebuilt)
{
    ChartSelection selection;
    selection.TapRow(RowsNamed({"a", "b", "c"}), 1, false, false);
    selection.TapRow(RowsNamed({"a", "b", "c"}), 2, true, false);
    // The checked names b and c now stand at rows 3 and 2, and the anchor is found again through
    // its name, c.
    const auto rebuilt = RowsNamed({"new", "a", "c", "b"});
    EXPECT_EQ(selection.Rows(rebuilt), (std::set<std::uint32_t>{2, 3}));
    EXPECT_EQ(selection.AnchorRow(rebuilt), 2);

    selection.Prune(RowsNamed({"new", "b"}));
    EXPECT_EQ(selection.Names(), (std::set<std::string>{"b"}));
    // The list asked about does contain c, so -1 shows that Prune dropped the anchor itself and
    // did not merely fail to find it.
    EXPECT_EQ(selection.AnchorRow(RowsNamed({"c"})), -1);
    // c was checked last but is pruned, so the answer falls back to the name still checked.
    EXPECT_EQ(selection.LastChecked(), "b");
}

TEST(ChartSelection, CheckAllAndInvert)
{
    const auto rows = RowsNamed({"a", "b", "c"});
    ChartSelection selection;
    selection.TapRow(rows, 1, false, false);
    // Inverting {b} over three rows gives a and c, and the anchor is given up with it.
    selection.Invert(rows);
    EXPECT_EQ(selection.Rows(rows), (std::set<std::uint32_t>{0, 2}));
    EXPECT_EQ(selection.AnchorRow(rows), -1);
    selection.CheckAll(rows);
    EXPECT_EQ(selection.Rows(rows), (std::set<std::uint32_t>{0, 1, 2}));
    selection.SetAnchor("b");
    selection.CheckAll(rows);  // all checked already: nothing changes
    EXPECT_EQ(selection.AnchorRow(rows), 1);
    // With every row checked, inverting leaves nothing; an empty list below likewise has nothing
    // to check.
    selection.Invert(rows);
    EXPECT_TRUE(selection.Empty());
    selection.Invert({});
    EXPECT_TRUE(selection.Empty());
}

TEST(ChartSelection, BoxesAndTapsOnTheChart)
{
    std::vector<ChartListRow> rows = RowsNamed({"big", "left", "right"});
    // Each is min x, min y, max x, max y. The first chart covers the other two, which share its
    // left and right halves, so most points lie in two charts at once.
    const double extents[3][4] = {{0, 0, 100, 100}, {0, 0, 50, 100}, {50, 0, 100, 100}};
    for (std::size_t i = 0; i < rows.size(); ++i) std::copy(extents[i], extents[i] + 4, rows[i].extent);
    struct BoxCase {
        const char* what;
        double box[4];
        bool keep;
        std::vector<std::string> checked;
    };
    // The tap at (60, 10) lies in both big and right, and the first in row order wins. The box
    // from 10 to 20 lies wholly inside big, so left is not reached. Comparisons at the edges are
    // strict: x = 100 belongs to no chart, and a box starting there touches without overlapping.
    const std::vector<BoxCase> cases{
        {"a tap takes the first chart under it", {60, 10, 60, 10}, false, {"big"}},
        {"a tap on an edge hits nothing", {100, 10, 100, 10}, false, {}},
        {"a box inside the first chart stops there", {10, 10, 20, 20}, false, {"big"}},
        {"a box over all charts hits all", {-10, -10, 110, 110}, false, {"big", "left", "right"}},
        {"touching edges do not overlap", {100, 0, 120, 10}, false, {}},
        {"keep toggles the earlier checks", {-10, -10, 110, 110}, true, {"previous"}},
    };
    for (const BoxCase& test : cases) {
        SCOPED_TRACE(test.what);
        ChartSelection selection;
        // Everything starts checked, so the cases without keep also show that earlier checks are
        // dropped. With keep, the box over all charts toggles three names off and leaves only the
        // one outside the list.
        for (const char* name : {"big", "left", "right", "previous"}) selection.Add(name);
        selection.SetAnchor("left");
        selection.SelectInBox(rows, test.box, test.keep);
        EXPECT_EQ(std::vector<std::string>(selection.Names().begin(), selection.Names().end()), test.checked);
        // A selection by box gives up the anchor in every case, even where left ends up checked.
        EXPECT_EQ(selection.AnchorRow(rows), -1);
    }
}

// The falling scales make the list's rows come out in this same order, so rows 0, 1 and 2 are C1,
// C2 and AUX.
const std::vector<CatalogChart> kThreeCharts{{"C1", kCellKindOec, 90000}, {"C2", kCellKindOec, 50000},
                                             {"AUX", kCellKindOde, 1000}};

// The files the test expects to be gone, and that every other chart's file, entry and record
// survived.
void ExpectOnlyDeleted(ChartCatalogFixture& fixture, const std::set<std::string>& deleted)
{
    // A second library reads cells.cat afresh, so a change made only in memory, or only on disk,
    // is noticed.
    ChartLibrary reloaded;
    reloaded.SetFolder(fixture.session.DataFolder());
    // A failed ASSERT leaves this helper alone, not the test that called it.
    ASSERT_TRUE(reloaded.LoadCatalog());
    for (const CatalogChart& chart : kThreeCharts) {
        SCOPED_TRACE(chart.name);
        const bool gone = deleted.count(chart.name) != 0;
        EXPECT_EQ(fixture.HasDataFile(FileOf(chart)), !gone);
        EXPECT_EQ(fixture.library.HasCell(chart.name), !gone);
        EXPECT_EQ(reloaded.HasCell(chart.name), !gone);
        // A deleted chart keeps its entry in the session's list, marked Removed; the others must
        // still be in sync.
        EXPECT_EQ(fixture.StateOf(FileOf(chart)), gone ? Removed : InSync);
    }
}

// Check a chart, switch modules (the names are forgotten and the list is rebuilt with another
// chart in front), switch back, Ctrl-tap another chart and delete: only that chart goes.
TEST(DeleteCharts, OnlyTheChartCheckedAfterAModuleSwitchGoes)
{
    ChartCatalogFixture fixture;
    fixture.Build(kThreeCharts);
    ChartSelection selection;
    auto rows = BuildChartListRows(fixture.library, fixture.session);
    ASSERT_EQ(NamesOf(rows), (std::vector<std::string>{"C1", "C2", "AUX"}));
    selection.TapRow(rows, 0, false, false);
    selection.ClearNames();  // the module is left
    // The new front row moves every chart down by one, so a selection kept by row number would now
    // point at the wrong chart.
    rows.insert(rows.begin(), ChartListRow{false, "ARRIVED"});
    selection.TapRow(rows, 3, true, false);  // AUX, whose row was 2 before the rebuild
    ASSERT_EQ(selection.Names(), (std::set<std::string>{"AUX"}));

    EXPECT_TRUE(DeleteCharts(fixture.library, fixture.session, selection.Names()));
    ExpectOnlyDeleted(fixture, {"AUX"});
    // Deleting rewrites the catalogue, so cells.cat itself now differs from the workspace's copy.
    EXPECT_EQ(fixture.StateOf("cells.cat"), Modified);
}

TEST(DeleteCharts, EveryOrderOfSelectionDeletesExactlyTheCheckedCharts)
{
    // Has to start sorted, since next_permutation returns false after the last order: 6 orders
    // with 3 counts each make 18 runs.
    std::vector<int> order{0, 1, 2};
    do {
        for (std::size_t count = 1; count <= order.size(); ++count) {
            // A new workspace for each run, because the deletion changes the files and the
            // catalogue.
            ChartCatalogFixture fixture;
            fixture.Build(kThreeCharts);
            auto rows = BuildChartListRows(fixture.library, fixture.session);
            ChartSelection selection;
            std::set<std::string> expected;
            for (std::size_t k = 0; k < count; ++k) {
                // Ctrl adds each row to those before it. For the order 2, 0, 1 and a count of 2,
                // AUX and C1 are checked and must be the only ones to go.
                selection.TapRow(rows, order[k], true, false);
                expected.insert(rows[static_cast<std::size_t>(order[k])].name);
            }
            ASSERT_TRUE(DeleteCharts(fixture.library, fixture.session, selection.Names()));
            ExpectOnlyDeleted(fixture, expected);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DeleteCharts, ARefusedRecordChangesNothingOnDiskOrInMemory)
{
    for (const char* refusal : {"not editing", "list not current"}) {
        SCOPED_TRACE(refusal);
        ChartCatalogFixture fixture;
        fixture.Build(kThreeCharts);
        if (std::string(refusal) == "not editing")
            fixture.session.editMode = false;
        else
            fixture.session.refreshPending = true;
        // Taken before the attempt, so that the catalogue file and the stored record can be
        // compared as a whole afterwards.
        const auto catalog = fixture.ReadDataFile("cells.cat");
        const auto record = fixture.StoredRecord();
        EXPECT_FALSE(DeleteCharts(fixture.library, fixture.session, {"C1", "AUX"}));
        // With an empty set, the helper demands that all three charts survive everywhere.
        ExpectOnlyDeleted(fixture, {});
        EXPECT_EQ(fixture.ReadDataFile("cells.cat"), catalog);
        EXPECT_EQ(fixture.StoredRecord(), record);
        EXPECT_EQ(fixture.StateOf("cells.cat"), InSync);
    }
}

TEST(BaseMap, RemovalAsksTheWorkspaceFirstAndRemovesTheFile)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"world", kCellKindOde, 100000000}, {"C1", kCellKindOec, 50000}});
    EXPECT_TRUE(HasBaseMap(fixture.session));

    // Outside edit mode the removal is refused, and neither the library nor the session's list may
    // have lost the base map by then.
    fixture.session.editMode = false;
    EXPECT_FALSE(RemoveBaseMap(fixture.library, fixture.session));
    EXPECT_TRUE(fixture.library.HasCell("world"));
    EXPECT_TRUE(HasBaseMap(fixture.session));

    fixture.session.editMode = true;
    EXPECT_TRUE(RemoveBaseMap(fixture.library, fixture.session));
    EXPECT_FALSE(fixture.library.HasCell("world"));
    EXPECT_TRUE(fixture.library.HasCell("C1"));
    EXPECT_FALSE(fixture.HasDataFile("world.ode"));
    EXPECT_FALSE(HasBaseMap(fixture.session));
}

TEST(BaseMap, AddingRefusedOrEmptyChangesNothing)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"C1", kCellKindOec, 50000}});
    // Refused for its empty content alone, since the session is in edit mode and its list is
    // current.
    EXPECT_FALSE(AddBaseMap(fixture.library, fixture.session, {}));
    fixture.session.refreshPending = true;
    // The bytes are not empty this time, so the pending refresh is what refuses them.
    EXPECT_FALSE(AddBaseMap(fixture.library, fixture.session, {1, 2, 3}));
    EXPECT_FALSE(fixture.HasDataFile("world.ode"));
    EXPECT_FALSE(fixture.library.HasCell("world"));
    // -1 means the session has no entry of that name at all, not even one marked as removed.
    EXPECT_EQ(fixture.StateOf("world.ode"), -1);
}

}  // namespace
}  // namespace Tavrik::test
