// The chart window's overlay modules: their lists in the side panel, the row clicks that bring an
// overlay into view, and the taps and boxes on the chart that select overlays in the lists.
#include "app/chart_window/chart_view.h"
#include "app/chart_window/overlay_pick.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/layers/overlay_frame.h"
#include "app/modules/mu_announce.h"
#include "app/modules/mu_ode.h"
#include "app/modules/mu_route.h"
#include "app/panel/announce_list.h"
#include "app/panel/correction_list.h"
#include "app/panel/list_scroll_bar.h"
#include "app/panel/route_list.h"
#include "app/panel/side_panel.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"

namespace Tavrik {

namespace {

// Selects in `ListView` the records that `hit` finds, topmost (last) first: with Ctrl each hit
// toggles and the rest stays, without it the hits replace the selection.
template <class ListView, class Record, class Hit>
void PickInto(CChartView& view, unsigned listId, const OverlayList<Record>& records, bool ctrl, Hit hit)
{
    auto* list = dynamic_cast<ListView*>(view.host.FindView(listId));
    if (list == nullptr || records.records.empty()) return;
    auto& model = list->Model();
    std::set<std::int32_t> ids = ctrl ? model.selection.Ids() : std::set<std::int32_t>{};
    bool changed = !ctrl && !model.selection.Empty();
    for (auto it = records.records.rbegin(); it != records.records.rend(); ++it) {
        const Record* record = it->get();
        if (record == nullptr || record->id <= 0 || record->vertices.empty() || !hit(*record)) continue;
        if (!ctrl || !ids.erase(record->id)) ids.insert(record->id);
        changed = true;
    }
    if (changed) {
        model.selection.Replace(std::move(ids));
        model.PruneSelection();
        list->Reload();
        view.chart.Invalidate(false);
    }
    MarkScrollBarRows(view.host, model.SelectedRows());
    view.host.redraw = 1;
}

// Centres the view on the centre of a stored box (centimetres). The edges are added in 64 bits:
// beyond about 96.5 degrees east or west their sum passes the range of int32, and the centre
// wrapped to the other side of the world.
void CentreOnBox(Chart& chart, const IntRect& box)
{
    const std::int64_t x = (static_cast<std::int64_t>(box.minX) + box.maxX) / 2;
    const std::int64_t y = (static_cast<std::int64_t>(box.minY) + box.maxY) / 2;
    chart.CenterOn(static_cast<double>(x) / 100.0, static_cast<double>(y) / 100.0, false);
}

}  // namespace

void CChartView::AddOverlayModules()
{
    auto corrections = std::make_unique<CCorrectionList>();
    corrections->onRowTap = [this](std::int32_t index) { OnCorrectionRowTap(index); };
    AddOverlayList(host, kCorrectionListId, std::move(corrections));
    topModule.correctionsModule = std::make_unique<CMuODE>(&host);

    auto routes = std::make_unique<CRouteList>();
    routes->onRowTap = [this](std::int32_t index) { OnRouteRowTap(index); };
    AddOverlayList(host, kRouteListId, std::move(routes));
    topModule.routesModule = std::make_unique<CMuRoute>(&host);
    if (g_routeEditor == nullptr) g_routeEditor = new CDlgRouteEdit(this);

    auto notices = std::make_unique<CAnnounceList>();
    notices->onRowTap = [this](std::int32_t index) { OnNoticeRowTap(index); };
    AddOverlayList(host, kNoticeListId, std::move(notices));
    topModule.noticesModule = std::make_unique<CMuAnnounce>(&host);
}

void CChartView::OnCorrectionRowTap(std::int32_t index)
{
    const CorrectionRecord* record = g_correctionRecords.At(index);
    if (record != nullptr && !record->vertices.empty()) CentreOnBox(chart, record->box);
    if (auto* list = dynamic_cast<CCorrectionList*>(host.FindView(kCorrectionListId)))
        MarkScrollBarRows(host, list->Model().SelectedRows());
    host.redraw = 1;
}

void CChartView::OnNoticeRowTap(std::int32_t index)
{
    const AnnounceRecord* notice = g_announceRecords.At(index);
    if (notice != nullptr && !notice->vertices.empty()) CentreOnBox(chart, notice->bounds);
    if (auto* list = dynamic_cast<CAnnounceList*>(host.FindView(kNoticeListId)))
        MarkScrollBarRows(host, list->Model().SelectedRows());
    host.redraw = 1;
}

void CChartView::SelectOverlayRecords(int x0, int y0, int x1, int y1)
{
    RenderBarrier(&chart);
    const OverlayFrame frame(chart.transform);
    const OverlayPick pick(frame.pixels, x0, y0, x1, y1);
    const bool ctrl = (host.KeyboardModifiers() & uiHost::kControl) != 0;
    switch (activeModule) {
    case CMuTop::kCorrections:
        PickInto<CCorrectionList>(*this, kCorrectionListId, g_correctionRecords, ctrl,
                                  [&](const CorrectionRecord& r) { return pick.Hits(r.kind, r.vertices); });
        break;
    case CMuTop::kRoutes:
        PickInto<CRouteList>(*this, kRouteListId, g_routeRecords, ctrl,
                             [&](const RouteRecord& r) { return pick.Hits(kKindLine, r.vertices); });
        break;
    case CMuTop::kNotices: {
        std::vector<IntPoint> outline;
        PickInto<CAnnounceList>(*this, kNoticeListId, g_announceRecords, ctrl, [&](const AnnounceRecord& r) {
            return pick.Hits(r.kind, r.vertices) || pick.HitsMarker(r, outline);
        });
        break;
    }
    default: break;
    }
}

void CChartView::OnRouteRowTap(std::int32_t index)
{
    const RouteRecord* route = g_routeRecords.At(index);
    if (route != nullptr && !route->vertices.empty()) CentreOnBox(chart, route->box);
    if (auto* list = dynamic_cast<CRouteList*>(host.FindView(kRouteListId)))
        MarkScrollBarRows(host, list->Model().SelectedRows());
    // An open route editor follows the selection, and closes when it is not one route.
    if (topModule.routesModule != nullptr) topModule.routesModule->UpdatePanel();
    chart.Invalidate(false);
    host.redraw = 1;
}

}  // namespace Tavrik
