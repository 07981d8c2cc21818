#include "auxdata/point_thinning_job.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "auxdata/auxiliary_chart_registry.h"
#include "auxdata/auxiliary_layers.h"
#include "auxdata/point_thinning.h"
#include "cloud/restore_advice.h"
#include "cloud/workspace_session.h"
#include "core/shape_ref.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

namespace Tavrik {

namespace {

constexpr char kDepthField[] = "Depth";
constexpr char kSoundingCondition[] = "Depth>0";

// The soundings of the layer in the order the store gives them.
std::vector<DepthPoint> ReadSoundings(DataLayer& layer)
{
    std::vector<DepthPoint> points;
    QueryFilter filter;
    filter.condition = kSoundingCondition;
    QueryCursor cursor;
    if (!layer.Select(filter, cursor, layer.GetFields(), true, false)) return points;
    ShapeRef shape;
    while (cursor.Next()) {
        if (!cursor.CurrentShape(shape) || shape.pointCount < 1) continue;
        points.push_back({sqlite3_column_int(cursor.Statement(), 0), shape.points[0].x / kFixedUnitsPerMetre,
                          shape.points[0].y / kFixedUnitsPerMetre, cursor.GetDouble(kDepthField)});
    }
    return points;
}

// Writes the kept soundings into `target` in one transaction: all of them, or none when a row
// is refused.
bool WriteSoundings(DataSource& store, DataLayer& target, const ThinningCells& cells)
{
    FieldSet* fields = target.GetFields();
    const std::int32_t depth = fields != nullptr ? fields->IndexOf(kDepthField) : -1;
    if (depth < 0 || !store.Begin()) return false;
    TransactionGuard guard(&store);
    // Rows are filled in order, so the cells are walked alongside.
    auto cell = cells.begin();
    IntPoint stored;
    const auto fill = [&](std::size_t) {
        const DepthPoint& point = (cell++)->second;
        stored = WorldToFixed(point.x, point.y);
        ShapeRef shape;
        shape.kind = kShapePoints;
        shape.pointCount = 1;
        shape.points = &stored;
        return target.SetGeometry(shape) && target.SetDouble(depth, point.depth);
    };
    if (!target.InsertRows(cells.size(), fill)) return false;
    guard.committed = true;
    if (store.Commit()) return true;
    store.Rollback();
    return false;
}

}  // namespace

std::string ThinPointLayer(WorkspaceSession& session, const PointThinningRequest& request, std::string* newLayer)
{
    GetChartLibrary().CloseOdeStore();
    DataSource store;
    if (!store.Open(session.DataFolder() + request.datasetName + ".ode")) return "打开" + request.datasetName + "失败！";
    DataLayer* source = store.FindLayer(request.sourceLayer);
    if (source == nullptr || source->Type() != kLayerPoint) return "打开" + request.sourceLayer + "失败！";
    const std::string baseName = LayerBaseName(request.sourceLayer, kLayerPoint);
    // Whatever cannot be thinned is told before the store is marked or a layer made: a layer
    // that stayed empty would be synchronised without ever being listed.
    FieldSet* fields = source->GetFields();
    if (fields == nullptr || fields->IndexOf(kDepthField) < 0)
        return "辅助层" + baseName + "没有Depth字段，不能抽稀！";
    const IntRect extent = store.GetMetaExtent();
    const double metres[4] = {extent.minX / kFixedUnitsPerMetre, extent.minY / kFixedUnitsPerMetre,
                              extent.maxX / kFixedUnitsPerMetre, extent.maxY / kFixedUnitsPerMetre};
    ThinningCells cells;
    ThinningGrid(ReadSoundings(*source), cells, metres, request.cellSize);
    if (cells.empty()) return "辅助层" + baseName + "没有水深大于0的点，不能抽稀！";
    // The store is marked before it is written: a refused mark leaves it as it was.
    if (!session.MarkFileChanged(request.datasetName + ".ode"))
        return "更新" + request.datasetName + "状态" + kRestoreAdvice;

    const std::string name =
        NewThinnedLayerName(baseName, [&store](const std::string& candidate) { return store.FindLayer(candidate) != nullptr; });
    DataLayer* target = store.CreateLayer(name, *fields, kLayerPoint);
    if (target == nullptr) return "创建辅助层" + name + "失败！";
    if (!WriteSoundings(store, *target, cells)) {
        store.DeleteLayer(store.LayerCount() - 1);
        return "创建辅助层" + name + "失败！";
    }
    // The larger denominator is the smaller scale: shown from there down to the other.
    target->SetMinScale(std::max(request.scaleA, request.scaleB));
    target->SetMaxScale(std::min(request.scaleA, request.scaleB));
    store.Close();
    if (newLayer != nullptr) *newLayer = name;
    return RegisterAuxiliaryChartJob(session, request.datasetName);
}

}  // namespace Tavrik
