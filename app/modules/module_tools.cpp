/*
 * Fills the shared tool list for a module, wraps message boxes around the chart window, and copies
 * a stored shape into the global edit state. Only one shape is under edit at a time, because
 * LoadEditState overwrites that single state.
 */
#include "app/modules/module_tools.h"

#include "app/layers/window_state.h"
#include "app/modules/mu_base.h"
#include "app/panel/fit_list.h"
#include "app/panel/overlay_selection.h"
#include "app/panel/tool_list.h"
#include "editing/geometry_edit_state.h"
#include "platform/widgets/message_box.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

void ShowModuleTools(uiHost& host, const std::vector<std::u16string>& captions,
                     std::function<void(std::int32_t)> onTool)
{
    auto* tabs = dynamic_cast<uiList*>(host.FindView(kModuleTabsId));
    // Without module tabs the width is 0, and the tools are still laid out and shown.
    const float width = tabs != nullptr ? FitListToContent(*tabs) : 0;
    auto* tools = dynamic_cast<CToolList*>(host.FindView(kToolListId));
    if (tools == nullptr) return;
    tools->SetTools(captions);
    tools->Relayout(width);
    tools->Reload();
    host.Layout();
    // Replaces the handler of the module shown before, so a tap reaches only the current one.
    tools->onRowTap = std::move(onTool);
}

void TellOverChart(const std::string& text) { ShowMessage(ChartWindowWidget(), text); }

bool AskOverChart(const std::string& question) { return AskYesNo(ChartWindowWidget(), question); }

void InvalidateChartView()
{
    if (g_chartWindow != nullptr) g_chartWindow->chart.Invalidate(false);
}

void LoadEditState(std::int32_t id, std::uint8_t kind, const std::vector<IntPoint>& vertices)
{
    GeometryEditState& edit = g_geometryEditState;
    edit.active = true;
    edit.recordId = id;
    edit.mode = kEditModeIdle;
    edit.kind = kind;
    edit.vertices.clear();
    // Dividing by 100.0 keeps the fraction: a stored x of 1250 becomes 12.5.
    for (const IntPoint& vertex : vertices) edit.vertices.push_back({vertex.x / 100.0, vertex.y / 100.0});
    edit.selectedRows.clear();
}

std::optional<std::int32_t> OneRecordToMove(const OverlaySelection& selection)
{
    if (selection.Empty()) {
        TellOverChart("请选择要移动的的物标！");
        return std::nullopt;
    }
    if (selection.Ids().size() > 1) {
        TellOverChart("不支持多个物标的移动！");
        return std::nullopt;
    }
    return *selection.Ids().begin();
}

}  // namespace Tavrik
