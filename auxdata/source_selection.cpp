// The import's source selection; see source_selection.h.
#include "auxdata/source_selection.h"

#include <algorithm>

namespace Tavrik {

namespace {

// The sign is tested before the cast, which would turn -1 into a huge unsigned number.
bool IsRow(const std::vector<DatasetRecord>& rows, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

}  // namespace

bool SourceSelection::IsSelected(const std::vector<DatasetRecord>& rows, std::int32_t index) const
{
    return IsRow(rows, index) && rows[static_cast<std::size_t>(index)].id != -1 &&
           ids.count(rows[static_cast<std::size_t>(index)].id) != 0;
}

void SourceSelection::SetSelected(const std::vector<DatasetRecord>& rows, std::int32_t index, bool on)
{
    if (!IsRow(rows, index) || rows[static_cast<std::size_t>(index)].id == -1) return;
    const std::int32_t id = rows[static_cast<std::size_t>(index)].id;
    if (on)
        ids.insert(id);
    else
        ids.erase(id);
}

void SourceSelection::Tap(const std::vector<DatasetRecord>& rows, std::int32_t index, bool ctrl, bool shift)
{
    // Clearing comes before the row check, so that a tap past the rows also empties the selection.
    if (!ctrl) ids.clear();
    if (!IsRow(rows, index)) return;
    if (!shift) {
        anchor = index;
        // Without Ctrl the row is switched on; with Ctrl it takes the opposite of its present
        // state.
        SetSelected(rows, index, !ctrl || !IsSelected(rows, index));
        return;
    }
    if (!IsRow(rows, anchor)) anchor = index;
    // The range runs either way: anchor 5 and a tap on 2 select rows 2 to 5. The anchor stays, so
    // another Shift tap starts from it again.
    for (std::int32_t row = std::min(anchor, index); row <= std::max(anchor, index); ++row) SetSelected(rows, row, true);
}

}  // namespace Tavrik
