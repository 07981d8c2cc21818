// The side panel's lists of the user's overlays (corrections, routes, notices): rows over
// the records of one global list, clicked with Ctrl and Shift into a selection that the module
// acts on and the overlay's layer takes once per frame. Each kind paints its own rows on the
// shared cells of PaintOverlayRowCells; corrections and routes share all of PaintOverlayRow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/panel/overlay_selection.h"
#include "app/panel/panel_style.h"
#include "app/panel/row_pool_model.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

class COverlayList : public uiList {
public:
    // Hands the rows back to the model before the model goes.
    ~COverlayList() override;

    // No row below the last one is hit.
    uiView* HitTest(float x, float y, const uiPredicate& predicate) override;

    // Called after a click changed the selection, with the row's index.
    std::function<void(std::int32_t)> onRowTap;
    Rgba textColor = kPanelWhite;
    Rgba rowColor = kListBackground;
    Rgba hoverColor = kHoverTeal;
    Rgba selectedColor = kSelectedBlue;
    Rgba lineColor = kListLine;

    static constexpr float kRowHeightMm = 10.0f;
    float rowHeightMm = kRowHeightMm;

protected:
    // The list's model, owned by the list.
    void Own(std::unique_ptr<RowPoolModel> listModel);

private:
    std::unique_ptr<RowPoolModel> ownedModel_;
};

// Where a painted row's cells lie: the row (its top one pixel down), the vertical separator
// after the id, where the texts right of it start, the line between the upper and the lower
// band, and the right end of the text in the lower band.
struct OverlayRowFrame {
    RectF row;
    float split = 0;
    float textLeft = 0;
    float band = 0;
    float lowerTextEnd = 0;
};

// Texts stand this far from the edge of their cell.
inline constexpr float kCellIndentMm = 1.0f;

// The local time of a change as the lists show it; empty when it has no local time.
std::string ChangeTime(std::int64_t seconds);
// The text with the left edge of its box at `left`, its box centred between `top` and `bottom`.
void DrawLeftCentred(Canvas& canvas, std::u16string_view text, float left, float top, float bottom);

// What every record's row has: the fill (selected, hovered or plain), the separator after the
// id cell and the id in it, in a font of `idFontMm`; the text colour is set for the cells.
OverlayRowFrame PaintOverlayRowCells(const COverlayList& list, const uiView& cell, Canvas& canvas, bool selected,
                                     std::int32_t id, float idFontMm);

// A record's row: the fill (selected, hovered or plain), the separators, the id, the title in the
// upper band and, for a record changed at some time, "修改时间：" and that local time in the lower.
OverlayRowFrame PaintOverlayRow(const COverlayList& list, const uiView& cell, Canvas& canvas, bool selected,
                                std::int32_t id, const std::string& title, std::int64_t lastModified);

template <class Record>
class OverlayListModel : public RowPoolModel {
public:
    OverlayListModel(COverlayList& list, OverlayList<Record>& records, FrameSnapshot<PublishedSelection>& published)
        : selection(published), list_(list), records_(records)
    {
    }

    std::int32_t RowCount() override { return static_cast<std::int32_t>(records_.records.size()); }
    void RowSize(std::uint32_t, float*, float* height) override
    {
        *height = MmToPixels(list_, list_.rowHeightMm);
    }

    void PruneSelection() { selection.Prune(records_); }
    bool IsSelected(std::int32_t index) const { return selection.IsSelected(records_, index); }
    // A click on a row with the keyboard's Ctrl and Shift, then the list's row callback.
    void ClickRow(std::int32_t index, bool ctrl, bool shift)
    {
        selection.Click(records_, index, ctrl, shift);
        if (list_.onRowTap) list_.onRowTap(index);
    }
    // The list rows of the selected records.
    std::set<std::uint32_t> SelectedRows() const
    {
        std::set<std::uint32_t> rows;
        for (std::size_t i = 0; i < records_.records.size(); ++i)
            if (selection.Ids().contains(records_.records[i]->id)) rows.insert(static_cast<std::uint32_t>(i));
        return rows;
    }

    OverlaySelection selection;

protected:
    void TapRow(std::uint32_t index) override
    {
        const uiHost* host = list_.Host();
        const std::uint32_t keys = host != nullptr ? host->KeyboardModifiers() : 0;
        ClickRow(static_cast<std::int32_t>(index), (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0);
    }

    COverlayList& list_;
    OverlayList<Record>& records_;
};

}  // namespace Tavrik
