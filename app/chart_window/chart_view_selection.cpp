// The chart window's tap and box selection in the overlay modules: while an object is edited the
// gestures select its vertices and show the last one in the editor; otherwise they select the
// overlays under them in the module's list. Ctrl keeps the selection and toggles each hit;
// without it the hits replace the selection.
#include <algorithm>
#include <cmath>

#include "app/chart_window/chart_view.h"
#include "app/chart_window/overlay_pick.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_route_edit.h"
#include "portrayal/view/pixel_size.h"

namespace Tavrik {

namespace {

// One gesture in client pixels: a tap when both corners are the same pixel, else a box.
struct Gesture {
    int minX, minY, maxX, maxY;
    bool ctrl;
    bool IsTap() const noexcept { return minX == maxX && minY == maxY; }
};

// Vertex selection of the edited object; true when the selection changed.
bool SelectEditedVertices(CChartView& view, const Gesture& gesture, std::int32_t& lastAdded)
{
    GeometryEditState& edit = g_geometryEditState;
    bool changed = false;
    if (!gesture.ctrl && !edit.selectedRows.empty()) {
        edit.selectedRows.clear();
        changed = true;
    }
    const double tolerance = OverlayPick::kTapToleranceMm / g_pixelSizeMm;
    lastAdded = -1;
    for (std::size_t i = 0; i < edit.vertices.size(); ++i) {
        RenderBarrier(&view.chart);
        const IntPoint at = view.chart.transform.WorldToScreen(edit.vertices[i].x, edit.vertices[i].y);
        const bool hit = gesture.IsTap() ? std::hypot(double(at.x - gesture.minX), double(at.y - gesture.minY)) < tolerance
                                         : at.x >= gesture.minX && at.x <= gesture.maxX && at.y >= gesture.minY &&
                                               at.y <= gesture.maxY;
        if (!hit) continue;
        const auto index = static_cast<std::int32_t>(i);
        changed = true;
        if (gesture.ctrl && edit.selectedRows.erase(index)) continue;
        edit.selectedRows.insert(index);
        lastAdded = index;
        if (!gesture.ctrl) edit.currentVertex = index;
    }
    return changed;
}

}  // namespace

void CChartView::SelectOverlays(int x0, int y0, int x1, int y1)
{
    const Gesture gesture{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
                          (host.KeyboardModifiers() & uiHost::kControl) != 0};
    if (g_geometryEditState.active) {
        std::int32_t lastAdded = -1;
        if (!SelectEditedVertices(*this, gesture, lastAdded)) return;
        if (activeModule == CMuTop::kRoutes && g_routeEditor != nullptr) {
            if (lastAdded >= 0) g_routeEditor->ShowWaypoint(lastAdded);
            g_routeEditor->ReloadList();
        } else if (g_objEditor != nullptr) {
            if (lastAdded >= 0) g_objEditor->ShowVertex(lastAdded);
            g_objEditor->ReloadList();
        }
        chart.Invalidate(false);
        return;
    }
    SelectOverlayRecords(x0, y0, x1, y1);
}

}  // namespace Tavrik
