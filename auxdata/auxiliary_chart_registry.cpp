#include "auxdata/auxiliary_chart_registry.h"

#include "cloud/restore_advice.h"
#include "cloud/workspace_session.h"
#include "store/chart_library.h"

namespace Tavrik {

std::string RegisterAuxiliaryChartJob(WorkspaceSession& session, const std::string& name)
{
    ChartLibrary& library = GetChartLibrary();
    library.CloseOdeStore();
    if (!session.MarkFileChanged(name + ".ode")) return "更新" + name + "状态" + kRestoreAdvice;
    if (library.HasCell(name)) library.RemoveCell(name);
    const bool added = library.AddOdeSource(name, kAuxiliaryChartBand, kAuxiliaryChartScale) != nullptr;
    library.RebuildIndex();
    if (!added) return "添加" + name + "到海图目录" + kRestoreAdvice;
    if (!session.MarkFileChanged(ChartLibrary::kCatalogFileName)) return std::string("更新海图目录状态") + kRestoreAdvice;
    if (!library.SaveCatalog()) return std::string("保存海图目录") + kRestoreAdvice;
    return {};
}

}  // namespace Tavrik
