// The chart window: mouse and keys.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_measure.h"
#include "app/layers/measured_length.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "store/chart_library.h"

namespace Tavrik {

void CChartView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(at.x(), at.y());
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(at.x(), at.y());
    }
}

void CChartView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(at.x(), at.y());
    } else if (event->button() == Qt::RightButton) {
        OnRButtonUp(at.x(), at.y());
    }
}

// The second press of a left double click is no press: a user who double-clicks out of habit
// adds one vertex or one measuring point, not two. Only the first click can be a tap; the
// release that follows still reaches the host, whose own recognition makes the double tap of
// the views that take one. A right double click stays two right clicks.
void CChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) mousePressEvent(event);
}

void CChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnMouseMove(at.x(), at.y());
}

void CChartView::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A signed 16-bit value holds at most 32767. Unclamped, a delta of 40000 would turn into
    // -25536 in the cast and zoom out instead of in.
    const int delta = std::clamp(event->angleDelta().y(), int{std::numeric_limits<std::int16_t>::min()},
                                 int{std::numeric_limits<std::int16_t>::max()});
    OnMouseWheel(at.x(), at.y(), static_cast<std::int16_t>(delta));
}

void CChartView::keyPressEvent(QKeyEvent* event)
{
    OnKeyDown(event->key());
    // QWidget's handler leaves the event ignored, so the parent widget gets the key as well, even
    // one that has just panned or zoomed the chart.
    QWidget::keyPressEvent(event);
}

void CChartView::OnMouseMove(int x, int y)
{
    mouseX = x;
    mouseY = y;
    host.OnMouseMove(static_cast<float>(x), static_cast<float>(y));
    host.redraw = 1;
    if (!snapTracking) {
        StoreCursor(x, y);
    } else {
        // Snapping reads the cells the frame chose, so the cursor waits for a drawn frame.
        if (!chart.IsAttached() || FullFramePending()) return;
        // The render barrier comes before TrackSnapCells, which reads the view transform and has
        // no barrier of its own.
        RenderBarrier(&chart);
        if (!g_geometryEditState.snapEnabled) {
            StoreCursor(x, y);
        } else if (!TrackSnapCells(x, y)) {
            // With no cell in view the edit mode stays as it was, so this move does not turn a
            // grabbed vertex into a moving one.
            return;
        }
    }
    // Only a move after the grab sets the moving mode. FinishVertexDrag writes the vertex to the
    // store in that mode alone, so a press and release in place selects the vertex without saving
    // anything.
    if (draggedVertex != -1) {
        g_geometryEditState.mode = kEditModeMoving;
    }
}

bool CChartView::FullFramePending() const
{
    // A dirty chart without a render state counts as a full frame pending; a dirty one whose state
    // is layers-only does not hold the cursor back.
    return chart.dirty.load() && !(chart.renderState != nullptr && chart.renderState->layersOnly.load());
}

void CChartView::StoreCursor(int x, int y)
{
    RenderBarrier(&chart);
    WorldPoint world;
    ScreenToWorld(x, y, world.x, world.y);
    g_geometryEditState.cursor.point = world;
    // Clearing the flag makes the tap handlers convert the tap's own position instead of taking
    // the stored cursor point.
    g_geometryEditState.cursor.snapped = false;
}

void CChartView::OnLButtonDown(int x, int y)
{
    // While vertices are being appended nothing is grabbed, so a tap close to an existing vertex
    // still goes to the host as an ordinary press.
    if (g_geometryEditState.mode != kEditModeAppend) {
        // Millimetres divided by millimetres per pixel give pixels: at 0.25 mm per pixel the 1.5
        // mm reach is 6 pixels.
        const double tolerance = kGrabToleranceMm / g_pixelSizeMm;
        draggedVertex = -1;
        const auto& vertices = g_geometryEditState.vertices;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            RenderBarrier(&chart);
            const IntPoint at = chart.transform.WorldToScreen(vertices[i].x, vertices[i].y);
            // The first vertex in list order within reach wins, not the nearest one.
            if (std::hypot(double(at.x) - x, double(at.y) - y) < tolerance) {
                draggedVertex = static_cast<std::int32_t>(i);
                break;
            }
        }
        g_geometryEditState.currentVertex = draggedVertex;
        if (draggedVertex != -1) {
            g_geometryEditState.selectedRows.clear();
            // The host never sees a press that grabbed a vertex, so that press cannot begin a pan
            // of the chart. The release is still passed on, and the root view's mouse-up handler
            // ends the drag.
            return;
        }
    }
    setFocus(Qt::MouseFocusReason);
    host.OnLeftDown(static_cast<float>(x), static_cast<float>(y));
}

void CChartView::OnLButtonUp(int x, int y)
{
    host.OnLeftUp(static_cast<float>(x), static_cast<float>(y));
}

void CChartView::OnRButtonDown(int x, int y)
{
    setFocus(Qt::MouseFocusReason);
    rubberBand = true;
    anchorX = mouseX = x;
    anchorY = mouseY = y;
    host.OnRightDown(static_cast<float>(x), static_cast<float>(y));
}

void CChartView::OnRButtonUp(int x, int y)
{
    // While measuring, the root view's handler for this release marks the measurement to be
    // restarted at the next tap.
    host.OnRightUp(static_cast<float>(x), static_cast<float>(y));
    mouseX = x;
    mouseY = y;
    if (rubberBand && activeModule == 0 && !identifyMode) {
        const bool ctrl = (host.KeyboardModifiers() & uiHost::kControl) != 0;
        topModule.chartModule.SelectCellsInBox(static_cast<float>(anchorX), static_cast<float>(anchorY),
                                               static_cast<float>(x), static_cast<float>(y), ctrl);
    }
    rubberBand = false;
    if (activeModule == 0 && identifyMode) IdentifyInBox(anchorX, anchorY, x, y);
    if (activeModule >= 1 && activeModule <= 3) {
        // A right click ends appending or inserting vertices.
        g_geometryEditState.currentVertex = -1;
        // The mode goes idle before the selection below, so the next left press can grab a vertex
        // again.
        if (g_geometryEditState.active) {
            g_geometryEditState.mode = kEditModeIdle;
        }
        // A right click without movement has the same pixel for both corners and so selects like a
        // tap.
        SelectOverlays(anchorX, anchorY, x, y);
    }
    update();
}

void CChartView::OnMouseWheel(int x, int y, std::int16_t delta)
{
    host.OnWheel(static_cast<float>(x), static_cast<float>(y), delta);
}

void CChartView::OnKeyDown(int key)
{
    switch (key) {
    // PanBy moves the picture, as a drag does: the left arrow shifts it 100 pixels to the right
    // and uncovers what lies to the left.
    case Qt::Key_Left: chart.PanBy(kKeyPanPixels, 0); break;
    case Qt::Key_Up: chart.PanBy(0, kKeyPanPixels); break;
    case Qt::Key_Right: chart.PanBy(-kKeyPanPixels, 0); break;
    case Qt::Key_Down: chart.PanBy(0, -kKeyPanPixels); break;
    case Qt::Key_V: chart.ShowWholeWorld(); break;
    case Qt::Key_X: chart.ZoomBy(kZoomOutFactor); break;
    case Qt::Key_Z: chart.ZoomBy(kZoomInFactor); break;
    default: break;
    }
}

// The active module and its modes decide what a tap means, and the first case that fits takes it:
// identify, overlay selection, shape corner or vertex, cell selection, and last a measuring point.
void CChartView::OnChartTap(float x, float y)
{
    if (activeModule == 0 && identifyMode) {
        IdentifyAtPoint(x, y);
        return;
    }
    if (activeModule >= 1 && activeModule <= 3 && !g_geometryEditState.active) {
        SelectOverlays(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y));
        return;
    }
    if (activeModule >= 1 && activeModule <= 3) {
        const std::uint8_t kind = g_geometryEditState.kind;
        if (activeModule == 3 && (kind == kEditKindRectangle || kind == kEditKindCircle)) {
            PlaceShapeCorner(x, y);
        } else if (!AddVertexAtTap(x, y)) {
            const int px = static_cast<int>(std::lround(x));
            const int py = static_cast<int>(std::lround(y));
            SelectOverlays(px, py, px, py);
        }
        return;
    }
    if (activeModule != 0 || identifyMode) {
        return;
    }
    if (!measuring) {
        topModule.chartModule.SelectCellsInBox(x, y, x, y, (host.KeyboardModifiers() & uiHost::kControl) != 0);
        return;
    }
    // The old points stay after the right click and are dropped only here, when the next
    // measurement gets its first point.
    if (restartMeasurement) {
        measuredPoints.clear();
        restartMeasurement = false;
    }
    WorldPoint point = g_geometryEditState.cursor.point;
    if (!g_geometryEditState.cursor.snapped) {
        RenderBarrier(&chart);
        ScreenToWorld(x, y, point.x, point.y);
    }
    measuredPoints.push_back(point);
    const ChartLibrary& library = GetChartLibrary();
    // The length is computed again over all the points, so the text gives the whole line and not
    // just the newest leg.
    measuredLengthText =
        MeasuredLengthText(RhumbLineLength(measuredPoints, library.Projection(), library.GetGeodesy()));
    if (CDlgMeasure* dialog = topModule.chartModule.measureDialog) dialog->ShowLength(measuredLengthText);
    update();
}

}  // namespace Tavrik
