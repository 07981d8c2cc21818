/*
 * Paints the measuring overlay straight from the chart window's state, in the order cursor cross,
 * snap markers, polyline, label. Measured points are kept in world metres and mapped to pixels at
 * each paint, so the line follows the view. Nothing is drawn unless a window is measuring and the
 * scheme has a palette.
 */
#include "app/layers/measure_lyr.h"

#include "app/layers/layer_colours.h"
#include "app/layers/measured_length.h"
#include "app/layers/obj_lyr.h"
#include "app/layers/window_state.h"
#include "core/view_transform.h"
#include "portrayal/view/pixel_size.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// The result is not rounded: at 0.25 mm per pixel, 1.5 mm gives 6 pixels and 3.51 mm gives 14.04.
float Mm(float mm) { return mm / g_pixelSizeMm; }

PointF ToPixels(const ViewTransform& transform, const WorldPoint& p)
{
    const IntPoint screen = transform.WorldToScreen(p.x, p.y);
    return {static_cast<float>(screen.x), static_cast<float>(screen.y)};
}

// The rhumb-line course and distance from `from` to `to`.
std::u16string LegLabel(const WorldPoint& from, const WorldPoint& to)
{
    const ChartLibrary& library = GetChartLibrary();
    // Inverse fills longitude before latitude, whereas RhumbLine takes latitude first.
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
    library.Projection().Inverse(from.x, from.y, lon1, lat1);
    library.Projection().Inverse(to.x, to.y, lon2, lat2);
    double course = 0, distance = 0;
    // Without a course the label is empty.
    if (!library.GetGeodesy().RhumbLine(lat1, lon1, lat2, lon2, course, distance)) return {};
    return MeasureLegText(course, distance);
}

}  // namespace

void CMeasureLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    const ChartWindow* view = g_chartWindow;
    if (view == nullptr || !view->measuring) return;
    Rgba black;
    if (!ResolveSchemeColour("CHBLK", black)) return;
    WorldPoint cursor;
    transform.ScreenToWorld(view->mouseX, view->mouseY, cursor.x, cursor.y);
    if (g_geometryEditState.snapEnabled) {
        // RunSnapStep reads the cursor point as its input and overwrites the cursor, so the mouse
        // position has to be stored first.
        g_geometryEditState.cursor.point = cursor;
        RunSnapStep(g_geometryEditState, view->snapCellName);
    }

    // The layer sets its own width: the canvas may hold any from the layers before it.
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    const float mouseX = static_cast<float>(view->mouseX);
    const float mouseY = static_cast<float>(view->mouseY);
    const float arm = Mm(kCrossArmMm);
    canvas.DrawLine(mouseX - arm, mouseY, mouseX + arm, mouseY);
    canvas.DrawLine(mouseX, mouseY - arm, mouseX, mouseY + arm);
    if (g_geometryEditState.snapEnabled) DrawSnapMarkers(g_geometryEditState, transform, canvas);

    const std::vector<WorldPoint>& points = view->measuredPoints;
    if (points.empty()) return;
    // Once a restart is pending, the measured line stays visible but gets no leg to the cursor and
    // no label.
    const bool rubberLeg = !view->restartMeasurement;
    pixels_.clear();
    for (const WorldPoint& point : points) pixels_.push_back(ToPixels(transform, point));
    const PointF cursorPixel = ToPixels(transform, cursor);
    if (rubberLeg) pixels_.push_back(cursorPixel);
    if (pixels_.size() >= 2) {
        // DrawSnapMarkers may have left its own width and colour on the canvas, so both are set
        // again.
        canvas.SetStrokeWidth(1);
        canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
        canvas.MoveTo(pixels_[0].x, pixels_[0].y);
        for (std::size_t i = 1; i < pixels_.size(); ++i) canvas.LineTo(pixels_[i].x, pixels_[i].y);
        canvas.DrawPath(Canvas::kStroke);
    }
    if (!rubberLeg) return;
    canvas.SetFont(u"", Mm(kLabelFontMm), false, false);
    canvas.SetTextColor(black.r, black.g, black.b, black.a);
    canvas.DrawText(cursorPixel.x + Mm(kLabelGapMm), cursorPixel.y, LegLabel(points.back(), cursor));
}

}  // namespace Tavrik
