/*
 * Serves list rows from pooled packs, turns taps into selection changes and places such a list in
 * a host window. Each pack calls back into the model with the row it shows: painting goes to the
 * derived class, while a tap updates the selection, then informs the derived class, then asks for
 * a redraw. When a list is installed, the host takes ownership of it before the model is attached
 * and the layout runs.
 */
#include "app/dialogs/selectable_list.h"

#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik {

SelectableRowModel::SelectableRowModel(uiList& list)
    : list_(list),
      packs_([this](std::uint32_t row, uiView& view, Canvas& canvas) { PaintRow(row, view, canvas); },
             [this](std::uint32_t row) { OnRowTap(row); })
{
}

SelectableRowModel::~SelectableRowModel() = default;

uiPack* SelectableRowModel::AcquireRow(std::uint32_t index)
{
    // The unsigned index is widened to 64 bits, so the comparison with the signed count stays
    // correct for large values.
    return static_cast<std::int64_t>(index) < RowCount() ? packs_.Acquire(index) : nullptr;
}

void SelectableRowModel::ReleaseRow(std::uint32_t, uiPack* pack) { packs_.Release(pack); }

void SelectableRowModel::OnRowTap(std::uint32_t index)
{
    const uiHost* host = list_.Host();
    const std::uint32_t keys = host != nullptr ? host->KeyboardModifiers() : 0;
    selection.Tap(static_cast<std::int32_t>(index), (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0,
                  RowCount());
    // The list is used again after this call, so whatever the owner does here must leave the list
    // alive.
    RowTapped(static_cast<std::int32_t>(index));
    if (uiHost* redraw = list_.Host()) redraw->redraw = 1;
}

void SelectableListView::Install(std::unique_ptr<uiList> list, uiListModel& model, std::uint32_t scrollBarId)
{
    uiHost& host = Host();
    uiList* shown = list.get();
    list->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    list->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    host.root.Adopt(std::move(list));
    if (host.FindView(scrollBarId) == nullptr) {
        auto bar = std::make_unique<uiScrollBar>(shown);
        bar->id = scrollBarId;
        bar->SetX(uiRule::Relative(1, 1, 0)).SetWidth(uiRule::Fixed(kUnitMm, scrollBarMm_));
        bar->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        host.root.Adopt(std::move(bar));
    }
    shown->SetModel(&model);
    host.Layout();
    StartTimer();
}

}  // namespace Tavrik
