// The chart window's tap and box selection in the overlay modules: while an object is edited the
// gestures select its vertices and show the last one in the editor; otherwise they select the
// corrections or routes under them in the module's list. Ctrl keeps the selection and toggles
// each hit; without it the hits replace the selection.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/panel/correction_list.h"
#include "app/panel/list_scroll_bar.h"
#include "app/panel/route_list.h"
#include "core/rounding.h"
#include "core/shape_ref.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/view/pixel_size.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kCorrections = 1;
constexpr std::int32_t kRoutes = 2;
// A tap hits what lies this close to it on the screen.
constexpr double kTapToleranceMm = 1.5;

// One gesture in client pixels: a tap when both corners are the same pixel, else a box.
struct Gesture {
    int minX, minY, maxX, maxY;
    bool ctrl;
    bool IsTap() const noexcept { return minX == maxX && minY == maxY; }
};

// Whether a stored object lies under the gesture; `kind` 1 point, 2 line, 3 area.
class RecordHitTest {
public:
    RecordHitTest(const ViewTransform& transform, const Gesture& gesture) : tap_(gesture.IsTap())
    {
        pixels_.Setup(transform, 0);
        if (tap_) {
            point_ = {RoundHalfAway(gesture.minX * pixels_.inverseA + pixels_.inverseC),
                      RoundHalfAway(gesture.minY * pixels_.inverseE + pixels_.inverseF)};
            tolerance_ = kTapToleranceMm / g_pixelSizeMm * pixels_.unitsPerPixel;
        } else {
            box_ = pixels_.ScreenBoxToWorld({gesture.minX, gesture.minY, gesture.maxX, gesture.maxY});
        }
    }

    bool Hits(std::uint8_t kind, const std::vector<IntPoint>& points) const
    {
        if (points.empty() || kind < kShapePoints || kind > kShapeAreas) return false;
        const auto count = static_cast<std::int32_t>(points.size());
        // A line or area of a single vertex is tested as that point.
        if (count < 2) kind = kShapePoints;
        if (tap_) {
            ShapeRef shape;
            shape.kind = kind;
            shape.pointCount = count;
            shape.points = points.data();
            return shape.HitTest(point_, tolerance_);
        }
        if (kind == kShapePoints) {
            for (const IntPoint& p : points)
                if (box_.Contains(p)) return true;
            return false;
        }
        if (kind == kShapeLines) return box_.IntersectsPolyline(points.data(), count);
        return box_.IntersectsPath(points.data(), count, true);
    }

private:
    PixelTransform pixels_;
    bool tap_;
    IntPoint point_{};
    double tolerance_ = 0;
    IntRect box_{};
};

// Object selection in a module's list: the hits, topmost first, join (or with Ctrl toggle in)
// the selection; the scroll bar marks the selected rows.
template <class Model, class Record>
void SelectRecords(CChartView& view, Model& model, const OverlayList<Record>& records, const Gesture& gesture,
                   std::uint8_t (*kindOf)(const Record&))
{
    if (records.records.empty()) return;
    std::set<std::int32_t> ids = gesture.ctrl ? model.selection.Ids() : std::set<std::int32_t>{};
    bool changed = !gesture.ctrl && !model.selection.Empty();
    RenderBarrier(&view.chart);
    const RecordHitTest hitTest(view.chart.transform, gesture);
    for (auto record = records.records.rbegin(); record != records.records.rend(); ++record) {
        if ((*record)->id <= 0 || !hitTest.Hits(kindOf(**record), (*record)->vertices)) continue;
        if (gesture.ctrl && ids.erase((*record)->id)) {
            changed = true;
        } else {
            changed |= ids.insert((*record)->id).second;
        }
    }
    if (changed) model.selection.Replace(std::move(ids));
    MarkScrollBarRows(view.host, model.SelectedRows());
    if (!changed) return;
    model.PruneSelection();
    view.host.redraw = 1;
    view.chart.Invalidate(false);
}

std::uint8_t CorrectionKind(const CorrectionRecord& record) { return record.kind; }
// Routes are tested as lines.
std::uint8_t RouteKind(const RouteRecord&) { return kShapeLines; }

// Vertex selection of the edited object; true when the selection changed.
bool SelectEditedVertices(CChartView& view, const Gesture& gesture, std::int32_t& lastAdded)
{
    GeometryEditState& edit = g_geometryEditState;
    bool changed = false;
    if (!gesture.ctrl && !edit.selectedRows.empty()) {
        edit.selectedRows.clear();
        changed = true;
    }
    const double tolerance = kTapToleranceMm / g_pixelSizeMm;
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
        if (activeModule == kRoutes && g_routeEditor != nullptr) {
            if (lastAdded >= 0) g_routeEditor->ShowWaypoint(lastAdded);
            g_routeEditor->ReloadList();
        } else if (g_objEditor != nullptr) {
            if (lastAdded >= 0) g_objEditor->ShowVertex(lastAdded);
            g_objEditor->ReloadList();
        }
        chart.Invalidate(false);
        return;
    }
    if (activeModule == kCorrections) {
        if (auto* list = dynamic_cast<CCorrectionList*>(host.FindView(kCorrectionListId)))
            SelectRecords(*this, list->Model(), g_correctionRecords, gesture, &CorrectionKind);
    } else if (activeModule == kRoutes) {
        if (auto* list = dynamic_cast<CRouteList*>(host.FindView(kRouteListId)))
            SelectRecords(*this, list->Model(), g_routeRecords, gesture, &RouteKind);
    }
}

}  // namespace Tavrik
