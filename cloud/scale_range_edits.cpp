#include "cloud/scale_range_edits.h"

#include "cloud/workspace_session.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"

namespace Tavrik {

bool IsScaleRangeValid(std::uint32_t minimum, std::uint32_t maximum) noexcept { return !(minimum < maximum); }

bool ApplyChartScaleRange(ChartLibrary& library, WorkspaceSession& session, const std::set<std::string>& names,
                          std::uint32_t minimum, std::uint32_t maximum)
{
    library.CloseOecStore();
    library.RebuildIndex();
    if (!session.MarkFileChanged(ChartLibrary::kCatalogFileName)) return false;
    for (const std::string& name : names) {
        if (CellEntry* entry = library.FindEntry(name)) {
            entry->scaleMin = static_cast<std::int32_t>(minimum);
            entry->scaleMax = static_cast<std::int32_t>(maximum);
        }
    }
    if (library.SaveCatalog()) return true;
    library.LoadCatalog();
    return false;
}

std::vector<bool> ApplyLayerScaleRange(ChartLibrary& library, WorkspaceSession& session, const std::string& dataset,
                                       const std::vector<std::string>& layers, std::uint32_t minimum,
                                       std::uint32_t maximum)
{
    std::vector<bool> changed(layers.size(), false);
    library.CloseOdeStore();
    const std::string fileName = dataset + ".ode";
    DataSource source;
    if (!source.Open(session.LocalPath(fileName)) || !session.MarkFileChanged(fileName)) return changed;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        DataLayer* layer = source.FindLayer(layers[i]);
        if (layer == nullptr || !source.Begin()) continue;
        TransactionGuard transaction(&source);
        if (layer->SetMinScale(static_cast<std::int32_t>(minimum)) &&
            layer->SetMaxScale(static_cast<std::int32_t>(maximum)) && source.Commit()) {
            transaction.committed = true;
            changed[i] = true;
        }
    }
    return changed;
}

}  // namespace Tavrik
