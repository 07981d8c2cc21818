// Path building and drawing of the canvas: figures of lines, Bézier curves and end-point arcs.
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "ui/canvas/canvas.h"
#include "ui/canvas/endpoint_arc.h"
#include "ui/canvas/qt_objects.h"
#include "ui/canvas/stroke_outline.h"

namespace Tavrik {

namespace {

// How far the chords of a round join may lie inside its circle, in pixels: well under what
// antialiasing shows.
constexpr double kOutlineTolerancePixels = 0.05;

}  // namespace

void DrawDegenerateCaps(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen)
{
    if (pen.capStyle() == Qt::FlatCap || points.empty()) {
        return;
    }
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    const qreal half = pen.widthF() / 2;
    for (const QPointF& point : points) {
        if (pen.capStyle() == Qt::RoundCap) {
            painter.drawEllipse(point, half, half);
        } else {
            painter.drawRect(QRectF(point.x() - half, point.y() - half, 2 * half, 2 * half));
        }
    }
    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
}

bool Canvas::HasPath() const noexcept
{
    return device_->hasPath;
}

void Canvas::MoveTo(float x, float y)
{
    if (!HasTarget()) {
        return;
    }
    Device& device = *device_;
    device.hasPath = true;
    device.EndFigure();
    // moveTo leaves the figure before it open; DrawPath closes open figures only for the fill.
    device.path.moveTo(x, y);
    device.figureStart = QPointF(x, y);
}

void Canvas::LineTo(float x, float y)
{
    if (device_->hasPath) {
        device_->path.lineTo(x, y);
        device_->AddSegmentTo(QPointF(x, y));
    }
}

void Canvas::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (device_->hasPath) {
        device_->path.cubicTo(x1, y1, x2, y2, x3, y3);
        device_->AddSegmentTo(QPointF(x1, y1));
        device_->AddSegmentTo(QPointF(x2, y2));
        device_->AddSegmentTo(QPointF(x3, y3));
    }
}

void Canvas::QuadTo(float x1, float y1, float x2, float y2)
{
    if (device_->hasPath) {
        device_->path.quadTo(x1, y1, x2, y2);
        device_->AddSegmentTo(QPointF(x1, y1));
        device_->AddSegmentTo(QPointF(x2, y2));
    }
}

void Canvas::ArcTo(float x, float y, float rx, float ry, bool largeArc, bool counterClockwise)
{
    Device& device = *device_;
    if (!device.hasPath) {
        return;
    }
    const QPointF from = device.path.currentPosition();
    const CentreArc arc = ToCentreArc(from.x(), from.y(), x, y, rx, ry, largeArc, !counterClockwise);
    switch (arc.shape) {
    case CentreArc::Shape::kNothing:
        // An arc that ends where it starts is no segment at all, not even a dot.
        return;
    case CentreArc::Shape::kLine:
        device.path.lineTo(x, y);
        device.AddSegmentTo(QPointF(x, y));
        return;
    case CentreArc::Shape::kArc:
        // The painter's angles turn counter-clockwise on the screen, ours clockwise.
        device.path.arcTo(QRectF(arc.cx - arc.rx, arc.cy - arc.ry, 2 * arc.rx, 2 * arc.ry),
                          -qRadiansToDegrees(arc.startAngle), -qRadiansToDegrees(arc.sweep));
        // Land exactly on the asked end point, whatever the rounding of the arc.
        device.path.lineTo(x, y);
        device.AddSegmentTo(QPointF(x, y));
        return;
    }
}

void Canvas::ClosePath()
{
    Device& device = *device_;
    if (device.hasPath) {
        device.path.closeSubpath();
        device.EndFigure();
    }
}

namespace {

// The straight segments of a path, its closed figures closed; false when the path holds a curve.
bool PathSegments(const QPainterPath& path, std::vector<QLineF>& segments)
{
    segments.clear();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return false;
        if (element.isLineTo()) segments.emplace_back(path.elementAt(i - 1), element);
    }
    return true;
}

}  // namespace

void Canvas::FillPathWithBorder()
{
    Device& device = *device_;
    device.EndFigure();
    if (!device.hasPath || state_.strokeColor.a != 255 || !PathSegments(device.path, device.scratchLines)) {
        DrawPath(kFillAndStroke);
        return;
    }
    if (UseMode(kFill)) {
        FillCurrentPath();
    }
    if (UseMode(kStroke)) {
        QPen pen = *device.pen;
        pen.setCapStyle(Qt::SquareCap);
        device.painter.setPen(pen);
        device.painter.drawLines(device.scratchLines.data(), static_cast<int>(device.scratchLines.size()));
        device.painter.setPen(*device.pen);
        DrawDegenerateCaps(device.painter, device.pointFigures, pen);
    }
    device.DiscardPath();
}

void Canvas::FillCurrentPath()
{
    Device& device = *device_;
    std::vector<QPointF>& points = device.scratchPoints;
    points.clear();
    bool polygon = device.path.elementCount() > 0 && device.path.elementAt(0).isMoveTo();
    for (int i = 0; polygon && i < device.path.elementCount(); ++i) {
        const QPainterPath::Element& element = device.path.elementAt(i);
        polygon = i == 0 || element.isLineTo();
        points.emplace_back(element.x, element.y);
    }
    if (polygon) {
        device.painter.drawPolygon(points.data(), static_cast<int>(points.size()), device.path.fillRule());
    } else {
        device.painter.drawPath(device.path);
    }
}

bool Canvas::StrokeAsOutline()
{
    const Matrix& m = state_.transform;
    // The largest stretch of the transform, near enough: its longer column.
    const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    // Lines up to a pixel wide go to the painter's own stroker for thin lines, which is faster.
    if ((state_.lineCap != 0 && state_.lineCap != 2) || (state_.lineJoin != 1 && state_.lineJoin != 2) ||
        !IsDrawableWidth(state_.strokeWidth) || !(state_.strokeWidth * scale > 1) || !std::isfinite(scale)) {
        return false;
    }
    Device& device = *device_;
    StrokeOutline outline(state_.strokeWidth / 2.0, state_.lineJoin == 2, state_.lineCap == 2,
                          kOutlineTolerancePixels / scale);
    if (!outline.Build(device.path, device.scratchOutline)) {
        return false;
    }
    if (!device.scratchOutline.empty() && UseStrokeAsFill()) {
        device.painter.drawPolygon(device.scratchOutline.data(), static_cast<int>(device.scratchOutline.size()),
                                   Qt::WindingFill);
    }
    if (!device.pointFigures.empty() && PrepareStroke() && EnsurePainting()) {
        DrawDegenerateCaps(device.painter, device.pointFigures, *device.pen);
    }
    return true;
}

void Canvas::DrawPath(std::int32_t mode)
{
    Device& device = *device_;
    device.EndFigure();
    if (device.hasPath && (mode == kStroke || mode == kFillAndStroke)) {
        // Fill first, as the painter does when it fills and strokes.
        if (mode == kFillAndStroke && UseFill()) {
            UseNoPen();
            FillCurrentPath();
        }
        if (StrokeAsOutline()) {
            device.DiscardPath();
            return;
        }
        if (mode == kFillAndStroke) {
            mode = kStroke;
        }
    }
    if (device.hasPath && mode == kFill && UseMode(mode)) {
        FillCurrentPath();
    } else if (device.hasPath && UseMode(mode)) {
        device.painter.drawPath(device.path);
        if (device.painterPen == Device::PainterPen::kStroke) {
            DrawDegenerateCaps(device.painter, device.pointFigures, *device.pen);
        }
    }
    device.DiscardPath();
}

}  // namespace Tavrik
