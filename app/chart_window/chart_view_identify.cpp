// The chart window's identify: the objects under a tap or inside a right-button box, searched
// in the cells chosen for the view (and, for a tap, the auxiliary charts above them), shown in the
// identify dialog. The search itself is the editing library's (identify_collect.h).
#include <algorithm>
#include <cmath>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_identify.h"
#include "editing/identify_collect.h"
#include "editing/identify_search.h"
#include "editing/object_filter.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"
#include "store/config_db.h"

namespace Tavrik {

void CChartView::EnsureIdentifyDialog()
{
    if (identifyDialog != nullptr) return;
    identifyDialog = new CDlgIdentify(this, chart);
    identifyDialog->onQueryEnded = [this] { identifyMode = false; };
}

QDialog* CChartView::IdentifyDialog() const noexcept { return identifyDialog; }

void CChartView::IdentifyAtPoint(float x, float y)
{
    // The dialog writes the default object-class filter when there is none, so that the very
    // first query is filtered like every later one.
    EnsureIdentifyDialog();
    const std::vector<const CellEntry*> cells = CellsInView();
    WorldPoint world;
    ScreenToWorld(x, y, world.x, world.y);
    const IntPoint point = WorldToFixed(world.x, world.y);
    const double tolerance = IdentifyToleranceFor(g_pixelSizeMm, chart.transform.resolution);
    const IntRect box = CollectHitsAtPoint(GetChartLibrary(), cells, point, tolerance,
                                           g_configDb.GetConfigText(kObjectFilterKey), identifyResults);
    ShowIdentifyResults(box);
}

void CChartView::IdentifyInBox(int x0, int y0, int x1, int y1)
{
    EnsureIdentifyDialog();
    const std::vector<const CellEntry*> cells = CellsInView();
    WorldPoint a, b;
    ScreenToWorld(x0, y0, a.x, a.y);
    ScreenToWorld(x1, y1, b.x, b.y);
    const IntPoint p = WorldToFixed(a.x, a.y);
    const IntPoint q = WorldToFixed(b.x, b.y);
    const IntRect box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    CollectHitsInBox(GetChartLibrary(), cells, box, g_configDb.GetConfigText(kObjectFilterKey), identifyResults);
    ShowIdentifyResults(box);
}

void CChartView::ShowIdentifyResults(const IntRect& box)
{
    EnsureIdentifyDialog();
    g_identifySelectedHit = -1;
    identifyDialog->QueryObjects(&identifyResults, box);
    identifyDialog->show();
}

}  // namespace Tavrik
