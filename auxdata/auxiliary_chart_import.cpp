#include "auxdata/auxiliary_chart_import.h"

#include <algorithm>

#include "auxdata/auxiliary_layers.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"

namespace Tavrik {

namespace {

bool KeepsStoredExtent(DataSource& store)
{
    SqliteStatement query = store.PrepareStatement("SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE NAME = 'TAVRIK_META'");
    const bool found = query && query.StepRow() && query.ColumnInt(0) > 0;
    return query.Finalize() && found;
}

// Adds the layer under `name` with its rows; false when it cannot be created (a failed copy
// keeps the layer, as a partly copied one).
bool AddLayerCopy(DataSource& target, DataLayer& layer, const std::string& name)
{
    FieldSet* fields = layer.GetFields();
    DataLayer* created = fields != nullptr ? target.CreateLayer(name, *fields, layer.Type()) : nullptr;
    if (created == nullptr) return false;
    created->CopyRowsFrom(&layer);
    return true;
}

}  // namespace

std::vector<std::string> ClashingLayers(DataSource& target, DataSource& source)
{
    std::vector<std::string> clashes;
    for (std::int32_t i = 0; i < source.LayerCount(); ++i) {
        const std::string& name = source.LayerAt(i)->Name();
        for (std::int32_t j = 0; j < target.LayerCount(); ++j) {
            if (target.LayerAt(j)->Name() == name) {
                clashes.push_back(name);
                break;
            }
        }
    }
    return clashes;
}

std::string StampName(const std::string& name, std::time_t when)
{
    char stamp[128] = {};
    std::tm local{};
    if (localtime_r(&when, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
    const std::size_t last = name.rfind('_');
    const std::string head = last == std::string::npos ? TrimmedName(name) : TrimmedName(name.substr(0, last));
    const std::string tail = last == std::string::npos ? std::string() : TrimmedName(name.substr(last + 1));
    if (head.empty() || tail.empty()) return (head.empty() ? tail : head) + "_" + stamp;
    return head + "_" + stamp + "_" + tail;
}

void ImportLayers(DataSource& target, DataSource& source, const std::vector<std::string>& clashes, bool rename,
                  const ContinueAfterFailure& askContinue)
{
    bool ask = true;
    const std::time_t now = std::time(nullptr);
    for (std::int32_t i = 0; i < source.LayerCount(); ++i) {
        DataLayer& layer = *source.LayerAt(i);
        const bool clash = std::find(clashes.begin(), clashes.end(), layer.Name()) != clashes.end();
        bool added = false;
        if (!clash) {
            added = AddLayerCopy(target, layer, layer.Name());
        } else if (rename) {
            added = AddLayerCopy(target, layer, StampName(layer.Name(), now));
        } else {
            DataLayer* existing = target.FindLayer(layer.Name());
            added = existing != nullptr && existing->CopyRowsFrom(&layer);
        }
        if (added || !ask) continue;
        if (!askContinue(layer.Name())) break;
        ask = false;
    }
    if (!KeepsStoredExtent(target)) return;
    for (std::int32_t i = 0; i < target.LayerCount(); ++i)
        if (target.LayerAt(i)->StatsDirty()) target.LayerAt(i)->UpdateStats();
    const IntRect extent = target.GetMetaExtent();
    if (target.Begin()) {
        if (!target.SetMetaExtent(extent) || !target.Commit()) target.Rollback();
    }
}

}  // namespace Tavrik
