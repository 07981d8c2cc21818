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
    // The rows end at the bar only when they are longer than it; otherwise they run under it.
    if (bar->frame.Height() < list.contentLength)
        list.SetWidth(uiRule::Relative(1, 0, kListScrollBarId));
    else
        list.SetWidth(uiRule::Relative(1, 1, kModuleTabsId));
    host.Layout();
}

void MarkScrollBarRows(uiHost& host, const std::set<std::uint32_t>& markedRows)
{
    if (auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId))) bar->SetMarkedRows(markedRows);
}

}  // namespace Tavrik
