#include "app/modules/module_tools.h"

#include "app/modules/mu_base.h"
#include "app/panel/fit_list.h"
#include "app/panel/tool_list.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

void ShowModuleTools(uiHost& host, const std::vector<std::u16string>& captions,
                     std::function<void(std::int32_t)> onTool)
{
    auto* tabs = dynamic_cast<uiList*>(host.FindView(kModuleTabsId));
    const float width = tabs != nullptr ? FitListToContent(*tabs) : 0;
    auto* tools = dynamic_cast<CToolList*>(host.FindView(kToolListId));
    if (tools == nullptr) return;
    tools->SetTools(captions);
    tools->Relayout(width);
    tools->Reload();
    host.Layout();
    tools->onRowTap = std::move(onTool);
}

}  // namespace Tavrik
