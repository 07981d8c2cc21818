// The identify list's selection; see identify_selection.h.
#include "editing/identify_selection.h"

#include <algorithm>

#include "core/code_page.h"
#include "editing/identify_query.h"

// Applies list taps to a set of selected row indexes and derives from that set what the dialog
// shows, highlights and converts. Tap changes the set and the anchor from which shift ranges
// extend; Prune drops what a shorter list no longer has. The functions after them only read the
// selection, and they skip indexes outside the list, so a stale index does no harm there. Rows
// lead to objects through their hit index, which an object row shares with its attribute rows.
void IdentifyRowSelection::Tap(std::int32_t row, bool ctrl, bool shift, std::int32_t rowCount)
{
    const auto addRange = [&] {
        // With no usable anchor, this mode starts the range at the tapped row; otherwise an anchor
        // of -1 counts as row 0. Tapping row 3 then selects 3 alone or 0 to 3.
        if (unanchored == Unanchored::kFromTappedRow && (anchor < 0 || anchor >= rowCount)) anchor = row;
        const std::int32_t from = std::max(anchor, 0);
        for (std::int32_t r = std::min(from, row); r <= std::max(from, row); ++r) {
            if (r >= 0 && r < rowCount) rows.insert(r);
        }
    };
    if (ctrl && shift) {
        addRange();
    } else if (ctrl) {
        anchor = row;
        // A toggle: erase returns 0 when the row was not selected, and then it is inserted.
        if (!rows.erase(row)) rows.insert(row);
    } else if (shift) {
        // Shift alone replaces the selection, while ctrl with shift adds to it. Neither moves a
        // valid anchor, so repeated shift taps pivot on the same row.
        rows.clear();
        addRange();
    } else {
        rows = {row};
        anchor = row;
    }
}

void IdentifyRowSelection::Reset() noexcept
{
    rows.clear();
    anchor = -1;
}

void IdentifyRowSelection::Prune(std::int32_t rowCount)
{
    // The set is ordered, so everything from the first index not below the count goes: {1, 3, 5}
    // with three rows leaves {1}.
    rows.erase(rows.lower_bound(rowCount), rows.end());
    if (anchor >= rowCount) anchor = -1;
}

IdentifyRowShown ShowIdentifyRow(const std::vector<IdentifyRow>& rows, const std::vector<IdentifyHit>& hits,
                                 const IdentifyRowSelection& selection, std::int32_t row)
{
    IdentifyRowShown shown;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return shown;
    const IdentifyRow& tapped = rows[static_cast<std::size_t>(row)];
    if (!tapped.objectRow) shown.valueText = tapped.value;
    shown.selectedHit = tapped.hitIndex;
    shown.commandsEnabled = !selection.rows.empty();
    shown.hideButtonText = Tavrik::FromUtf8(tapped.hidden ? kShowObjectText : kHideObjectText);
    std::set<std::int32_t> highlighted;
    for (const std::int32_t selected : selection.rows) {
        if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) continue;
        const IdentifyRow& candidate = rows[static_cast<std::size_t>(selected)];
        // An object row and its attribute rows share a hit index, so the lowest selected row of an
        // object stands for it and it is highlighted once.
        if (highlighted.insert(candidate.hitIndex).second) shown.highlightRows.push_back(candidate);
    }
    // A hidden object added by the query has a hit index past the hits, so there are no bounds to
    // use: the view centres on its first point and conversion is not enabled here.
    if (tapped.hitIndex >= 0 && static_cast<std::size_t>(tapped.hitIndex) < hits.size()) {
        shown.centreOnBounds = true;
        shown.bounds = hits[static_cast<std::size_t>(tapped.hitIndex)].bounds;
        shown.convertEnabled = shown.commandsEnabled;
    } else {
        const Tavrik::GeometryI& geometry = tapped.geometry.Get();
        if (geometry.PointCount() > 0) shown.centre = geometry.Points()[0];
    }
    return shown;
}

std::set<std::int32_t> SelectedHitIndexes(const std::vector<IdentifyRow>& rows, const IdentifyRowSelection& selection)
{
    // Indexes of hidden rows, which lie past the hit list, are included.
    std::set<std::int32_t> hits;
    for (const std::int32_t row : selection.rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) hits.insert(rows[static_cast<std::size_t>(row)].hitIndex);
    }
    return hits;
}

std::vector<std::int32_t> SelectedClassCodes(const std::vector<IdentifyRow>& rows,
                                             const IdentifyRowSelection& selection)
{
    std::vector<std::int32_t> codes;
    for (const std::int32_t row : selection.rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) continue;
        const std::int32_t code = rows[static_cast<std::size_t>(row)].classCode;
        // The linear check drops repeats while keeping the codes in row order.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
}

std::vector<std::int32_t> HitsToConvert(const std::vector<IdentifyRow>& rows, const IdentifyRowSelection& selection,
                                        std::size_t hitCount)
{
    std::vector<std::int32_t> hits;
    for (const std::int32_t row : selection.rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) continue;
        const std::int32_t hit = rows[static_cast<std::size_t>(row)].hitIndex;
        // Leaves out hidden rows without a hit. Repeats stay: an object row selected with two of
        // its attribute rows gives the same index three times.
        if (hit >= 0 && static_cast<std::size_t>(hit) < hitCount) hits.push_back(hit);
    }
    return hits;
}
