// The chart window's overlay modules: their lists in the side panel and the row clicks that
// bring an overlay into view.
#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/modules/mu_ode.h"
#include "app/modules/mu_route.h"
#include "app/panel/correction_list.h"
#include "app/panel/list_scroll_bar.h"
#include "app/panel/route_list.h"
#include "app/panel/side_panel.h"
#include "overlays/correction_store.h"

namespace Tavrik {

void CChartView::AddOverlayModules()
{
    auto corrections = std::make_unique<CCorrectionList>();
    corrections->onRowTap = [this](std::int32_t index) { OnCorrectionRowTap(index); };
    AddOverlayList(host, kCorrectionListId, std::move(corrections));
    topModule.correctionsModule = std::make_unique<CMuODE>(&host);

    auto routes = std::make_unique<CRouteList>();
    routes->onRowTap = [this](std::int32_t) { OnRouteRowTap(); };
    AddOverlayList(host, kRouteListId, std::move(routes));
    topModule.routesModule = std::make_unique<CMuRoute>(&host);
    if (g_routeEditor == nullptr) g_routeEditor = new CDlgRouteEdit(this);
}

void CChartView::OnCorrectionRowTap(std::int32_t index)
{
    const CorrectionRecord* record = g_correctionRecords.At(index);
    if (record != nullptr && !record->vertices.empty()) {
        const IntRect& box = record->box;
        chart.CenterOn((box.minX + box.maxX) / 200.0, (box.minY + box.maxY) / 200.0, false);
    }
    if (auto* list = dynamic_cast<CCorrectionList*>(host.FindView(kCorrectionListId)))
        MarkScrollBarRows(host, list->Model().SelectedRows());
    host.redraw = 1;
}

void CChartView::OnRouteRowTap()
{
    if (auto* list = dynamic_cast<CRouteList*>(host.FindView(kRouteListId)))
        MarkScrollBarRows(host, list->Model().SelectedRows());
    // An open route editor follows the selection, and closes when it is not one route.
    if (topModule.routesModule != nullptr) topModule.routesModule->UpdatePanel();
    chart.Invalidate(false);
    host.redraw = 1;
}

}  // namespace Tavrik
