// Which source charts the auxiliary-chart import has ticked in its list, and what a tap on a row
// does to them. Rows are DatasetRecords in list order; the selection holds their ids, and a row
// whose id is -1 is never selected. The anchor is the row of the last tap without Shift.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "auxdata/auxiliary_layers.h"

namespace Tavrik {

class SourceSelection {
public:
    // False for an index outside the rows and for a row with id -1.
    bool IsSelected(const std::vector<DatasetRecord>& rows, std::int32_t index) const;
    // Adds or removes the row's id; nothing for an index outside the rows or a row with id -1.
    void SetSelected(const std::vector<DatasetRecord>& rows, std::int32_t index, bool on);
    // A tap on row `index` with the keys held: alone it selects the row only; Ctrl toggles it;
    // Shift selects the rows from the anchor to it instead of the selection; both add those rows
    // to the selection. A range tap without a valid anchor anchors at the row tapped; the other
    // taps on a row make it the anchor. A tap past the rows clears the selection unless Ctrl is
    // held.
    void Tap(const std::vector<DatasetRecord>& rows, std::int32_t index, bool ctrl, bool shift);

    std::set<std::int32_t> ids;
    std::int32_t anchor = -1;
};

}  // namespace Tavrik
