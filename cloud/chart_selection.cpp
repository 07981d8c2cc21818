/*
 * Keeps the checks and the range anchor as names and matches them against the rows given to each
 * call. TapRow changes them for single taps and, through AddRange, for ranges; SelectInBox toggles
 * the charts that a box or point hits. A range starts from the anchor only while some row still
 * bears its name, and the box, check-all and invert operations drop the anchor when they change
 * the checks.
 */
#include "cloud/chart_selection.h"

#include <algorithm>

namespace Tavrik {

namespace {

bool IsRow(const std::vector<ChartListRow>& rows, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

}  // namespace

void ChartSelection::Toggle(const std::string& name)
{
    if (!names_.erase(name)) names_.insert(name);
}

std::set<std::uint32_t> ChartSelection::Rows(const std::vector<ChartListRow>& rows) const
{
    std::set<std::uint32_t> out;
    if (names_.empty()) return out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (names_.count(rows[i].name)) out.insert(static_cast<std::uint32_t>(i));
    }
    return out;
}

std::int32_t ChartSelection::AnchorRow(const std::vector<ChartListRow>& rows) const
{
    if (anchor_.empty()) return -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == anchor_) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void ChartSelection::Prune(const std::vector<ChartListRow>& rows)
{
    std::set<std::string> present;
    for (const ChartListRow& row : rows) present.insert(row.name);
    std::erase_if(names_, [&](const std::string& name) { return present.count(name) == 0; });
    if (!anchor_.empty() && present.count(anchor_) == 0) anchor_.clear();
}

void ChartSelection::AddRange(const std::vector<ChartListRow>& rows, std::int32_t index)
{
    std::int32_t anchor = AnchorRow(rows);
    // Without an anchor among the rows the tapped row becomes one, and the range is that row
    // alone. The index must already be valid, as TapRow ensures.
    if (anchor < 0) {
        anchor = index;
        anchor_ = rows[static_cast<std::size_t>(index)].name;
    }
    // The range runs either way: anchor row 5 and a tap on row 2 check rows 2 to 5.
    for (std::int32_t i = std::min(anchor, index); i <= std::max(anchor, index); ++i) {
        names_.insert(rows[static_cast<std::size_t>(i)].name);
    }
}

void ChartSelection::TapRow(const std::vector<ChartListRow>& rows, std::int32_t index, bool ctrl, bool shift)
{
    const bool valid = IsRow(rows, index);
    // Clearing comes before the validity test, so that a plain tap beside the rows unchecks
    // everything. The anchor survives, and a Shift tap can still build its range from it.
    if (!ctrl) names_.clear();
    if (!valid) return;
    const std::string& name = rows[static_cast<std::size_t>(index)].name;
    if (shift) {
        AddRange(rows, index);
    } else if (ctrl) {
        anchor_ = name;
        Toggle(name);
    } else {
        anchor_ = name;
        names_.insert(name);
    }
}

void ChartSelection::SelectInBox(const std::vector<ChartListRow>& rows, const double box[4], bool keep)
{
    if (!keep) names_.clear();
    anchor_.clear();
    const bool tap = box[0] == box[2] && box[1] == box[3];
    for (const ChartListRow& row : rows) {
        const double* e = row.extent;
        // The comparisons are strict, so a box from x 10 to 20 misses an extent that ends at 10.
        const bool hit = tap ? box[0] > e[0] && box[0] < e[2] && box[1] > e[1] && box[1] < e[3]
                             : box[0] < e[2] && box[2] > e[0] && box[1] < e[3] && box[3] > e[1];
        if (!hit) continue;
        Toggle(row.name);
        if (box[0] >= e[0] && box[2] <= e[2] && box[1] >= e[1] && box[3] <= e[3]) break;
    }
}

void ChartSelection::CheckAll(const std::vector<ChartListRow>& rows)
{
    // Only counts are compared, so the names have to be pruned to these rows for equal counts to
    // mean that all are checked.
    if (names_.size() >= rows.size()) return;
    names_.clear();
    for (const ChartListRow& row : rows) names_.insert(row.name);
    anchor_.clear();
}

void ChartSelection::Invert(const std::vector<ChartListRow>& rows)
{
    if (rows.empty()) return;
    // Collected apart because the loop still reads the old checks; names without a row drop out.
    std::set<std::string> inverted;
    for (const ChartListRow& row : rows) {
        if (!names_.count(row.name)) inverted.insert(row.name);
    }
    names_ = std::move(inverted);
    anchor_.clear();
}

}  // namespace Tavrik
