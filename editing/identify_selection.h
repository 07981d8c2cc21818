// The selection of the identify result list and what the identify dialog derives from it: which
// rows a tap selects (with Ctrl and Shift), what the dialog shows for the row tapped last, and
// which objects and classes its commands act on. Rows are positions in the list.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

inline constexpr char kSelectSomeObjects[] = "请选择一些物标后再执行该操作！";

class IdentifyRowSelection {
public:
    // Where a range tap starts when there is no anchor among the rows: the identify list starts
    // it at row 0; the auxiliary-chart manager's list anchors at the row tapped, so that a first
    // Shift tap selects that row alone.
    enum class Unanchored { kFromFirstRow, kFromTappedRow };

    // A tap on row `row` of `rowCount` rows. Ctrl toggles the row and makes it the anchor; Shift
    // selects the range from the anchor instead of the selection; both add the range to the
    // selection; neither selects the row alone.
    void Tap(std::int32_t row, bool ctrl, bool shift, std::int32_t rowCount);
    // A new query: nothing selected, no anchor.
    void Reset() noexcept;
    // Rows at or past `rowCount` are gone: they leave the selection (and the anchor).
    void Prune(std::int32_t rowCount);

    bool IsSelected(std::int32_t row) const { return rows.count(row) != 0; }

    std::set<std::int32_t> rows;
    std::int32_t anchor = -1;
    Unanchored unanchored = Unanchored::kFromFirstRow;
};

// What the dialog shows after a tap on row `row`.
struct IdentifyRowShown {
    std::u16string valueText;           // the attribute's value; empty for an object row
    std::int32_t selectedHit = -1;      // the row's hit index
    bool commandsEnabled = false;       // display scale, convert, hide or show
    bool convertEnabled = false;        // off for a hidden object the search did not return
    std::u16string hideButtonText;      // "显示" for a hidden row, else "隐藏"
    // One row per selected object, in list order; empty leaves the highlight as it is.
    std::vector<IdentifyRow> highlightRows;
    // Where to centre the chart, in world centimetres: the midpoint of the hit's bounds, or a
    // hidden object's recorded position.
    bool centreOnBounds = false;
    Tavrik::IntRect bounds;
    Tavrik::IntPoint centre;
};
IdentifyRowShown ShowIdentifyRow(const std::vector<IdentifyRow>& rows, const std::vector<IdentifyHit>& hits,
                                 const IdentifyRowSelection& selection, std::int32_t row);

// The hit indexes of the selected rows, each object once (ascending).
std::set<std::int32_t> SelectedHitIndexes(const std::vector<IdentifyRow>& rows, const IdentifyRowSelection& selection);
// The class codes of the selected rows, each once, in list order.
std::vector<std::int32_t> SelectedClassCodes(const std::vector<IdentifyRow>& rows,
                                             const IdentifyRowSelection& selection);
// The found objects of the selected rows to turn into corrections, one for every selected row in
// list order: an object whose row and attribute rows are selected comes once for each of them.
std::vector<std::int32_t> HitsToConvert(const std::vector<IdentifyRow>& rows, const IdentifyRowSelection& selection,
                                        std::size_t hitCount);
