// The tap rule of the auxiliary-chart import's source list.
#include <gtest/gtest.h>

#include "auxdata/source_selection.h"

namespace Tavrik {
namespace {

// Replays sequences of taps on a SourceSelection and compares the selected ids and the anchor left
// at the end. Rows makes the records from a list of ids, where -1 gives a row without an id. The
// table test uses ids equal to the row indices, so its numbers read as either, while the second
// test puts a row without an id between two others.
std::vector<DatasetRecord> Rows(std::initializer_list<std::int32_t> ids)
{
    std::vector<DatasetRecord> rows;
    for (const std::int32_t id : ids) rows.push_back({.id = id, .name = "chart" + std::to_string(id)});
    return rows;
}

TEST(SourceSelection, TapsWithCtrlAndShift)
{
    struct Tap {
        std::int32_t index;
        bool ctrl;
        bool shift;
    };
    struct Case {
        const char* name;
        std::vector<Tap> taps;
        std::set<std::int32_t> selected;
        std::int32_t anchor;
    };
    // In the ctrl and shift case, the tap on 4 selects {4}, Ctrl on 1 makes it {1, 4} and moves
    // the anchor to 1, and Ctrl with Shift on 3 adds 1 to 3, leaving the anchor alone.
    const Case cases[] = {
        {"a plain tap selects the row alone", {{1, false, false}, {3, false, false}}, {3}, 3},
        {"ctrl toggles and anchors", {{1, false, false}, {3, true, false}, {1, true, false}}, {3}, 1},
        {"shift selects from the anchor instead", {{4, false, false}, {0, true, false}, {2, false, true}}, {0, 1, 2}, 0},
        {"shift without an anchor anchors at the row", {{2, false, true}}, {2}, 2},
        {"ctrl and shift add the range", {{4, false, false}, {1, true, false}, {3, true, true}}, {1, 2, 3, 4}, 1},
        {"a plain tap past the rows clears", {{1, false, false}, {9, false, false}}, {}, 1},
        {"a ctrl tap past the rows keeps", {{1, false, false}, {9, true, false}}, {1}, 1},
        {"shift past the rows clears and keeps the anchor", {{1, false, false}, {-1, false, true}}, {}, 1},
    };
    const std::vector<DatasetRecord> rows = Rows({0, 1, 2, 3, 4});
    for (const Case& c : cases) {
        SourceSelection selection;
        for (const Tap& tap : c.taps) selection.Tap(rows, tap.index, tap.ctrl, tap.shift);
        EXPECT_EQ(selection.ids, c.selected) << c.name;
        EXPECT_EQ(selection.anchor, c.anchor) << c.name;
    }
}

TEST(SourceSelection, ARowWithoutIdIsNeverSelected)
{
    const std::vector<DatasetRecord> rows = Rows({0, -1, 2});
    SourceSelection selection;
    selection.Tap(rows, 0, false, false);
    // The range from row 0 to row 2 runs across the row without an id, which is passed over.
    selection.Tap(rows, 2, false, true);
    EXPECT_EQ(selection.ids, (std::set<std::int32_t>{0, 2}));
    EXPECT_FALSE(selection.IsSelected(rows, 1));
    // Selecting such a row directly must not put -1 into the set either.
    selection.SetSelected(rows, 1, true);
    EXPECT_EQ(selection.ids.count(-1), 0u);
    // An index past the three rows answers false.
    EXPECT_FALSE(selection.IsSelected(rows, 7));
    selection.SetSelected(rows, 0, false);
    EXPECT_EQ(selection.ids, std::set<std::int32_t>{2});
}

}  // namespace
}  // namespace Tavrik
