#include "auxdata/auxiliary_layers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "auxdata/layer_offset.h"
#include "cloud/restore_advice.h"
#include "cloud/workspace_session.h"
#include "core/mercator_projection.h"
#include "core/shape_ref.h"
#include "presentation/instruction.h"
#include "presentation/layer_style.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

namespace Tavrik {

namespace {

constexpr char kBlanks[] = " \t\n\v\f\r";
constexpr char kDepthField[] = "Depth";

struct GeometryKind {
    std::uint8_t type;
    const char* text;
    const char* suffix;
};
constexpr GeometryKind kKinds[] = {
    {kLayerPoint, kPointText, "_Point"}, {kLayerLine, kLineText, "_Line"}, {kLayerArea, kAreaText, "_Area"}};

std::int32_t PositionOf(const DataSource& store, const DataLayer* layer)
{
    for (std::int32_t i = 0; i < store.LayerCount(); ++i)
        if (store.LayerAt(i) == layer) return i;
    return -1;
}

// The rows of the selected ids with a layer in the store, in row order.
template <typename Apply>
void ForSelectedLayers(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                       Apply apply)
{
    for (DatasetRecord& row : rows) {
        if (row.id == -1 || selected.count(row.id) == 0) continue;
        if (DataLayer* layer = store.FindLayer(LayerNameOf(row))) apply(row, *layer);
    }
}

// A row's moved geometry, kept until the layer is written.
struct MovedShape {
    std::uint8_t kind = 0;
    std::vector<IntPoint> points;
    std::vector<std::int32_t> parts;
};

}  // namespace

std::string TrimmedName(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string LayerBaseName(const std::string& registryName)
{
    const std::size_t last = registryName.rfind('_');
    if (last == std::string::npos) return TrimmedName(registryName);
    // The first non-empty piece of "<head>|<tail>", the last "_" being the split.
    const std::string head = TrimmedName(registryName.substr(0, last));
    return head.empty() ? TrimmedName(registryName.substr(last + 1)) : head;
}

std::string LayerNameOf(const std::string& baseName, const std::string& geometry)
{
    for (const GeometryKind& kind : kKinds)
        if (geometry == kind.text) return baseName + kind.suffix;
    return {};
}

std::vector<DatasetRecord> ListDatasetLayers(DataSource& store)
{
    std::vector<DatasetRecord> rows;
    for (const GeometryKind& kind : kKinds) {
        for (std::int32_t i = 0; i < store.LayerCount(); ++i) {
            DataLayer* layer = store.LayerAt(i);
            if (layer->StatsDirty()) layer->UpdateStats();
            if (layer->Type() != kind.type || layer->Count() <= 0) continue;
            rows.push_back({static_cast<std::int32_t>(rows.size()) + 1, LayerBaseName(layer->Name()), kind.text,
                            layer->MinScale(), layer->MaxScale(), layer->IsHidden()});
        }
    }
    return rows;
}

std::string AuxiliaryStorePath(const WorkspaceSession& session, const std::string& name)
{
    return session.DataFolder() + name + ".ode";
}

std::string OpenFailedText(const std::string& name) { return "打开" + name + "失败！"; }

std::string MarkStoreChanged(WorkspaceSession& session, const std::string& name)
{
    return session.MarkFileChanged(name + ".ode") ? std::string() : "更新" + name + "状态" + kRestoreAdvice;
}

bool DeleteNamedLayer(DataSource& store, const std::string& layerName)
{
    const std::int32_t position = PositionOf(store, store.FindLayer(layerName));
    return position < 0 || store.DeleteLayer(position);
}

bool MergeNamedLayers(DataSource& store, const std::vector<std::string>& layerNames, const std::string& newName)
{
    if (layerNames.empty()) return false;
    DataLayer* target = store.FindLayer(layerNames.front());
    if (target == nullptr || !store.Begin()) return false;
    const auto fail = [&store] {
        store.Rollback();
        return false;
    };
    // The suffix of the first layer's geometry stays with the new name.
    const std::string suffix = layerNames.front().substr(layerNames.front().rfind('_'));
    if (!target->Rename(newName + suffix)) return fail();
    for (std::size_t i = 1; i < layerNames.size(); ++i) {
        DataLayer* source = store.FindLayer(layerNames[i]);
        if (source == nullptr || source == target) continue;
        if (!target->CopyRowsFrom(source) || !store.DeleteLayer(PositionOf(store, source))) return fail();
    }
    return store.Commit() || fail();
}

std::string SetRowsHidden(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                          bool hide)
{
    std::string result;
    ForSelectedLayers(store, rows, selected, [&](DatasetRecord& row, DataLayer& layer) {
        if (layer.SetHidden(hide))
            row.hidden = hide;
        else
            result = "设置辅助层" + row.name + "可见性失败！";
    });
    return result;
}

bool SetRowsScaleRange(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                       std::int32_t minScale, std::int32_t maxScale)
{
    bool written = true;
    ForSelectedLayers(store, rows, selected, [&](DatasetRecord& row, DataLayer& layer) {
        if (layer.SetMinScale(minScale) && layer.SetMaxScale(maxScale)) {
            row.minScale = minScale;
            row.maxScale = maxScale;
        } else {
            written = false;
        }
    });
    return written;
}

bool ConvertToDepthPoints(DataSource& store, const std::string& layerName, const PresentationLibrary* library)
{
    DataLayer* layer = store.FindLayer(layerName);
    if (layer == nullptr) return false;
    bool written = true;
    FieldSet* fields = layer->GetFields();
    const std::int32_t depth = fields != nullptr ? fields->IndexOf(kDepthField) : -1;
    if (depth >= 0) {
        std::map<std::int32_t, double> depths;
        QueryCursor cursor;
        if (!layer->Select(QueryFilter{}, cursor, fields, false, false)) return false;
        while (cursor.Next())
            depths[sqlite3_column_int(cursor.Statement(), 0)] = cursor.GetDouble(kDepthField);
        cursor.Reset();
        if (!store.Begin()) return false;
        for (const auto& [id, value] : depths)
            written = layer->BeginUpdate(id) && layer->SetDouble(depth, std::fabs(value)) && layer->WriteRow() > 0 &&
                      written;
        if (!store.Commit()) {
            store.Rollback();
            return false;
        }
    }
    std::unique_ptr<InstBS> instruction = CreateInstruction(kInstDP);
    static_cast<InstDP&>(*instruction).field = kDepthField;
    InstList style = MakeInstList(std::move(instruction));
    const bool styled = SetStyle(*layer, style, library);
    FreeInstList(style);
    return styled && written;
}

bool OffsetStoreLayers(DataSource& store, double offsetX, double offsetY, const MercatorProjection& projection)
{
    bool written = true;
    for (std::int32_t i = 0; i < store.LayerCount(); ++i) {
        DataLayer* layer = store.LayerAt(i);
        FieldSet* fields = layer->GetFields();
        if (fields == nullptr || !layer->IsGeometryLayer()) continue;
        std::unordered_map<std::int32_t, MovedShape> moved(8);
        QueryCursor cursor;
        if (!layer->Select(QueryFilter{}, cursor, nullptr, true, false)) {
            written = false;
            continue;
        }
        ShapeRef shape;
        while (cursor.Next()) {
            if (!cursor.CurrentShape(shape) || !shape.IsValid()) continue;
            MovedShape& out = moved[sqlite3_column_int(cursor.Statement(), 0)];
            out.kind = layer->Type() == kLayerMixed ? shape.kind : layer->Type();
            for (std::int32_t p = 0; p < shape.pointCount; ++p)
                out.points.push_back(OffsetStoredPoint(shape.points[p], offsetX, offsetY, projection));
            if (shape.partCount > 1) out.parts.assign(shape.partSizes, shape.partSizes + shape.partCount);
        }
        cursor.Reset();
        if (!store.Begin()) {
            written = false;
            continue;
        }
        for (const auto& [id, geometry] : moved) {
            ShapeRef outShape;
            outShape.kind = geometry.kind;
            outShape.pointCount = static_cast<std::int32_t>(geometry.points.size());
            outShape.points = geometry.points.data();
            outShape.partCount = static_cast<std::int32_t>(geometry.parts.size());
            outShape.partSizes = geometry.parts.empty() ? nullptr : geometry.parts.data();
            if (!outShape.IsValid() || !layer->BeginUpdate(id) || !layer->SetGeometry(outShape) ||
                layer->WriteRow() <= 0)
                written = false;
        }
        if (!store.Commit()) {
            store.Rollback();
            written = false;
        }
        layer->UpdateStats();
    }
    // The store extent is what the layers now hold, read back from what was written.
    if (!store.Begin()) return false;
    if (!store.SetMetaExtent(store.ComputeExtent()) || !store.Commit()) {
        store.Rollback();
        return false;
    }
    return written;
}

}  // namespace Tavrik
