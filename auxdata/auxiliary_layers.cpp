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
#include "store/sql_names.h"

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

const GeometryKind* KindOfType(std::uint8_t type)
{
    for (const GeometryKind& kind : kKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

const GeometryKind* KindOfText(const std::string& geometry)
{
    for (const GeometryKind& kind : kKinds)
        if (geometry == kind.text) return &kind;
    return nullptr;
}

// Applies `apply` to each selected row and its layer, in row order. The result is the message
// of the last row that failed: `apply`'s, or the missing layer's.
template <typename Apply>
std::string ForSelectedLayers(DataSource& store, std::vector<DatasetRecord>& rows,
                              const std::set<std::int32_t>& selected, Apply apply)
{
    std::string result;
    for (DatasetRecord& row : rows) {
        if (row.id == -1 || selected.count(row.id) == 0) continue;
        DataLayer* layer = store.FindLayer(row.layerName);
        std::string failure = layer != nullptr ? apply(row, *layer) : MissingLayerText(row.name);
        if (!failure.empty()) result = std::move(failure);
    }
    return result;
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

std::string LayerBaseName(const std::string& registryName, std::uint8_t layerType)
{
    const GeometryKind* kind = KindOfType(layerType);
    const std::string suffix = kind != nullptr ? kind->suffix : "";
    const bool suffixed = !suffix.empty() && registryName.size() > suffix.size() &&
                          LowerAscii(registryName.substr(registryName.size() - suffix.size())) == LowerAscii(suffix);
    const std::string base = TrimmedName(suffixed ? registryName.substr(0, registryName.size() - suffix.size())
                                                  : registryName);
    // A name that is its suffix and blanks alone is listed whole rather than as nothing.
    return base.empty() ? TrimmedName(registryName) : base;
}

std::string LayerNameOf(const std::string& baseName, const std::string& geometry)
{
    const GeometryKind* kind = KindOfText(geometry);
    return kind != nullptr ? baseName + kind->suffix : std::string();
}

std::string MissingLayerText(const std::string& shownName) { return "找不到辅助图层" + shownName + "！"; }

std::vector<DatasetRecord> ListDatasetLayers(DataSource& store)
{
    std::vector<DatasetRecord> rows;
    for (const GeometryKind& kind : kKinds) {
        for (std::int32_t i = 0; i < store.LayerCount(); ++i) {
            DataLayer* layer = store.LayerAt(i);
            if (layer->StatsDirty()) layer->UpdateStats();
            if (layer->Type() != kind.type || layer->Count() <= 0) continue;
            rows.push_back({static_cast<std::int32_t>(rows.size()) + 1, LayerBaseName(layer->Name(), kind.type),
                            kind.text, layer->MinScale(), layer->MaxScale(), layer->IsHidden(), layer->Name()});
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

std::string DeleteRowLayer(DataSource& store, const DatasetRecord& row)
{
    const std::int32_t position = PositionOf(store, store.FindLayer(row.layerName));
    if (position < 0) return MissingLayerText(row.name);
    return store.DeleteLayer(position) ? std::string() : "删除辅助图层" + row.name + "失败！";
}

bool RenameRowLayer(DataSource& store, const DatasetRecord& row, const std::string& newBaseName)
{
    DataLayer* layer = store.FindLayer(row.layerName);
    return layer != nullptr && layer->Rename(LayerNameOf(newBaseName, row.geometry));
}

bool MergeNamedLayers(DataSource& store, const std::vector<std::string>& layerNames, const std::string& newLayerName)
{
    if (layerNames.empty()) return false;
    DataLayer* target = store.FindLayer(layerNames.front());
    if (target == nullptr || !store.Begin()) return false;
    const auto fail = [&store] {
        store.Rollback();
        return false;
    };
    if (!target->Rename(newLayerName)) return fail();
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
    return ForSelectedLayers(store, rows, selected, [&](DatasetRecord& row, DataLayer& layer) {
        if (!layer.SetHidden(hide)) return "设置辅助层" + row.name + "可见性失败！";
        row.hidden = hide;
        return std::string();
    });
}

std::string SetRowsScaleRange(DataSource& store, std::vector<DatasetRecord>& rows,
                              const std::set<std::int32_t>& selected, std::int32_t minScale, std::int32_t maxScale)
{
    return ForSelectedLayers(store, rows, selected, [&](DatasetRecord& row, DataLayer& layer) {
        if (!layer.SetMinScale(minScale) || !layer.SetMaxScale(maxScale))
            return "设置辅助层" + row.name + "显示比例失败！";
        row.minScale = minScale;
        row.maxScale = maxScale;
        return std::string();
    });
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
