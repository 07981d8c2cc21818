// Which charts of the chart list the user has checked.
//
// The checked names are the only record of the selection: row indexes change whenever the list
// is rebuilt (a module switch, a catalogue reload, a chart added elsewhere), so every row index
// used for painting, marking or deleting is derived from the names against the rows of the
// moment. The anchor of range selections is kept by name for the same reason.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cloud/chart_list_rows.h"

namespace Tavrik {

class ChartSelection {
public:
    const std::set<std::string>& Names() const noexcept { return names_; }
    bool Empty() const noexcept { return names_.empty(); }
    bool IsSelected(const std::string& name) const { return names_.count(name) != 0; }
    // The greatest checked name in byte order: the chart that single-chart commands act on.
    std::string LastChecked() const { return names_.empty() ? std::string() : *names_.rbegin(); }

    // Forgets the checks; the anchor stays, as a module switch leaves it.
    void ClearNames() noexcept { names_.clear(); }
    void Clear() noexcept
    {
        names_.clear();
        anchor_.clear();
    }
    void Add(const std::string& name) { names_.insert(name); }
    // Checks an unchecked name and unchecks a checked one.
    void Toggle(const std::string& name);

    // The row indexes of the checked names among `rows`, ascending.
    std::set<std::uint32_t> Rows(const std::vector<ChartListRow>& rows) const;
    // The anchor's row among `rows`, or -1.
    std::int32_t AnchorRow(const std::vector<ChartListRow>& rows) const;
    void SetAnchor(const std::string& name) { anchor_ = name; }
    void ClearAnchor() noexcept { anchor_.clear(); }

    // Drops the names (and the anchor) that no row names any more.
    void Prune(const std::vector<ChartListRow>& rows);

    // A tap on row `index` with the keyboard's Ctrl and Shift: Ctrl toggles the row, Shift adds
    // the range from the anchor, both add the range and keep the checks, a plain tap checks the
    // row alone. Any tap makes the tapped row the anchor, but a Shift tap with a valid anchor.
    // An index outside the rows only clears the checks of a tap without Ctrl.
    void TapRow(const std::vector<ChartListRow>& rows, std::int32_t index, bool ctrl, bool shift);
    // A box on the chart (world metres, min x, min y, max x, max y; a tap when it is a point)
    // toggles the charts it hits, walking the rows in order: a box hits an extent it overlaps by
    // a positive amount on both axes, a tap one that holds it strictly inside. The walk stops at
    // the first chart whose extent holds the whole box, so a tap takes the first chart under it.
    // Without `keep` the earlier checks are dropped first. The anchor is dropped.
    void SelectInBox(const std::vector<ChartListRow>& rows, const double box[4], bool keep);
    // Checks every row; nothing changes when all are checked already. The anchor is dropped.
    void CheckAll(const std::vector<ChartListRow>& rows);
    // Checks exactly the rows that were not checked. The anchor is dropped.
    void Invert(const std::vector<ChartListRow>& rows);

private:
    void AddRange(const std::vector<ChartListRow>& rows, std::int32_t index);

    std::set<std::string> names_;  // byte-wise order
    std::string anchor_;           // empty: none
};

}  // namespace Tavrik
