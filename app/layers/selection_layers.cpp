#include "app/layers/selection_layers.h"

#include <algorithm>
#include <memory>

#include "app/chart_window/chart_view.h"
#include "app/layers/layer_colours.h"
#include "app/modules/mu_base.h"
#include "app/panel/cell_list.h"
#include "app/panel/record_selection.h"
#include "core/view_transform.h"
#include "editing/geometry_edit_state.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kChartModule = 0;
constexpr std::int32_t kCorrectionsModule = 1;
constexpr std::int32_t kRoutesModule = 2;
constexpr std::int32_t kNoticesModule = 3;

bool ModuleShown(std::int32_t module) { return g_chartView == nullptr || g_chartView->activeModule == module; }

bool Meet(const IntRect& a, const IntRect& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

template <typename Record, typename BoxOf>
RecordWalk WalkOf(const OverlayList<Record>& list, BoxOf boxOf)
{
    return [&list, boxOf](const std::function<void(const FramedRecord&)>& visit) {
        for (const auto& record : list.records) {
            if (record) visit(FramedRecord{record->id, boxOf(*record), !record->vertices.empty()});
        }
    };
}

}  // namespace

void CSelCellsLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (!ModuleShown(kChartModule)) return;
    auto* list = dynamic_cast<CCellList*>(host_.FindView(kCellListId));
    if (list == nullptr) return;
    Rgba black;
    if (!ResolveSchemeColour("CHBLK", black)) return;
    ChartLibrary& library = GetChartLibrary();
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    for (const std::string& name : list->Model().selection.Names()) {
        const CellEntry* entry = library.FindEntry(name);
        if (entry == nullptr) continue;
        const ScreenRect frame =
            transform.WorldRectToScreen(WorldRect{entry->extent[0], entry->extent[1], entry->extent[2], entry->extent[3]});
        canvas.DrawRect(static_cast<float>(std::min(frame.left, frame.right)), static_cast<float>(std::min(frame.top, frame.bottom)),
                        static_cast<float>(std::max(frame.left, frame.right)), static_cast<float>(std::max(frame.top, frame.bottom)),
                        Canvas::kStroke);
    }
}

void CSelOverlayLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    // The edited object is drawn by the edited-object layer instead.
    if (g_geometryEditState.active || !ModuleShown(module_)) return;
    const auto* selection = dynamic_cast<const RecordSelection*>(host_.FindView(listId_));
    if (selection == nullptr || !records_) return;
    Rgba black;
    if (!ResolveSchemeColour("CHBLK", black)) return;
    PixelTransform pixels;
    pixels.Setup(transform, 0);
    const IntRect view = pixels.ScreenBoxToWorld(
        IntRect{transform.left, transform.top, transform.left + transform.width, transform.top + transform.height});
    const float margin = kMarginMm / g_pixelSizeMm;
    const std::set<std::int32_t>& ids = selection->SelectedRecordIds();
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    records_([&](const FramedRecord& record) {
        if (!record.hasVertices || ids.count(record.id) == 0 || !Meet(record.box, view)) return;
        const IntPoint low = pixels.Map(record.box.minX, record.box.minY);
        const IntPoint high = pixels.Map(record.box.maxX, record.box.maxY);
        canvas.DrawRect(static_cast<float>(low.x) - margin, static_cast<float>(high.y) - margin,
                        static_cast<float>(high.x) + margin, static_cast<float>(low.y) + margin, Canvas::kStroke);
    });
}

std::shared_ptr<CSelOverlayLyr> MakeCorrectionSelectionLayer(uiHost& host)
{
    return std::make_shared<CSelOverlayLyr>(host, kCorrectionsModule, kCorrectionListId,
                                            WalkOf(g_correctionRecords, [](const CorrectionRecord& r) { return r.box; }));
}

std::shared_ptr<CSelOverlayLyr> MakeRouteSelectionLayer(uiHost& host)
{
    return std::make_shared<CSelOverlayLyr>(host, kRoutesModule, kRouteListId,
                                            WalkOf(g_routeRecords, [](const RouteRecord& r) { return r.box; }));
}

std::shared_ptr<CSelOverlayLyr> MakeNoticeSelectionLayer(uiHost& host)
{
    return std::make_shared<CSelOverlayLyr>(host, kNoticesModule, kNoticeListId,
                                            WalkOf(g_announceRecords, [](const AnnounceRecord& r) { return r.bounds; }));
}

}  // namespace Tavrik
