#include "app/panel/list_scroll_bar.h"

#include <memory>

#include "app/panel/panel_view_ids.h"
#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/ui_list.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik {

namespace {

// The bar stands this far inside the right edge of the list area and ends this far above the
// panel's bottom.
constexpr float kScrollBarInsetMm = 2.5f;
constexpr float kPanelBottomMarginMm = 5.0f;
constexpr float kListGapMm = 1.0f;

// Only rows longer than the bar give it a thumb. Without one it draws nothing and a tap on it
// pages nothing, yet as a view with a tap handler it would still take the taps meant for the rows
// under it or, below the rows, for the chart: it then leaves the hit tests, and the rows take
// the whole width.
void ShowScrollBar(uiScrollBar& bar, bool shown)
{
    bar.state = shown ? kViewNormal : kViewInert;
    if (shown)
        bar.list->SetWidth(uiRule::Relative(1, 0, kListScrollBarId));
    else
        bar.list->SetWidth(uiRule::Relative(1, 1, kModuleTabsId));
}

}  // namespace

void AttachListScrollBar(uiHost& host, uiList& list, const std::set<std::uint32_t>& markedRows)
{
    auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId));
    if (bar == nullptr) {
        auto made = std::make_unique<uiScrollBar>(&list);
        made->id = kListScrollBarId;
        made->SetX(uiRule::Relative(0, 1, kModuleTabsId, kUnitMm, -kScrollBarInsetMm));
        made->SetWidth(uiRule::Relative(1, 1, kModuleTabsId));
        made->SetY(uiRule::Relative(0, 1, kToolListId, kUnitMm, kListGapMm));
        made->SetHeight(uiRule::Relative(1, 1, 0, kUnitMm, -kPanelBottomMarginMm));
        made->Update();
        bar = made.get();
        if (!host.root.Adopt(std::move(made))) return;
        host.Layout();
    }
    bar->list = &list;
    bar->Update();
    bar->SetMarkedRows(markedRows);
    // The list shown takes the whole width until the bar is seen to have something to scroll.
    ShowScrollBar(*bar, false);
    host.Layout();
    FitScrollBarToList(host);
}

void FitScrollBarToList(uiHost& host)
{
    auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId));
    if (bar == nullptr || bar->list == nullptr) return;
    const bool scrolls = bar->frame.Height() < bar->list->contentLength;
    if ((bar->state == kViewNormal) == scrolls) return;
    ShowScrollBar(*bar, scrolls);
    host.Layout();
    bar->Update();
}

void MarkScrollBarRows(uiHost& host, const std::set<std::uint32_t>& markedRows)
{
    if (auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId))) bar->SetMarkedRows(markedRows);
}

}  // namespace Tavrik
