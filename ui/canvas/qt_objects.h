// The Qt objects behind `Image` and `Canvas`. Included only by the drawing layer's own sources:
// no header outside ui/canvas sees Qt.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

struct Image::Pixels {
    QImage image;
};

// Dots per metre of 96 dpi, so that point sizes of text on an image come out in 96-dpi pixels.
inline constexpr int kDotsPerMetreAt96Dpi = 3780;

struct Canvas::Device {
    QPaintDevice* paintDevice = nullptr;  // the target's device while there is a target
    QPainter painter;
    bool painterFailed = false;  // begin refused the device: EndDraw releases the target
    QRectF deviceRect;           // the target's pixels

    // Cached drawing objects, made on first need and dropped when the state they mirror changes.
    std::optional<QPen> pen;
    std::optional<QBrush> fillBrush;
    // The stroke colour as a brush, for strokes filled as outlines.
    std::optional<QBrush> strokeBrush;
    std::optional<QBrush> bitmapBrush;
    std::optional<QFont> font;
    qreal fontAscent = 0;         // of `font`, unscaled
    bool painterHasFont = false;  // `font` is the painter's font
    // Fonts come in whole pixel sizes: text is laid out at the next whole size and drawn and
    // measured scaled by this factor to the fractional size asked for.
    qreal fontScale = 1;
    // What is set on the painter now, so repeated draws set nothing.
    enum class PainterPen { kUnknown, kStroke, kText, kNone };
    PainterPen painterPen = PainterPen::kUnknown;
    // kUnknown: the painter may hold a fill brush that is no longer the state's.
    enum class PainterBrush { kUnknown, kFill, kStroke, kNone };
    PainterBrush painterBrush = PainterBrush::kUnknown;
    qreal painterOpacity = 1.0;

    QPainterPath path;
    bool hasPath = false;
    // The figure being built, to find figures whose segments all end at their start.
    QPointF figureStart;
    bool figureHasSegments = false;
    bool figureHasLength = false;
    std::vector<QPointF> pointFigures;  // finished figures without length

    // Ends the figure being built, noting it when it has segments but no length.
    void EndFigure()
    {
        if (figureHasSegments && !figureHasLength) {
            pointFigures.push_back(figureStart);
        }
        figureHasSegments = false;
        figureHasLength = false;
    }
    void AddSegmentTo(QPointF point)
    {
        figureHasSegments = true;
        figureHasLength = figureHasLength || point != figureStart;
    }
    // Forgets the drawn path.
    void DiscardPath()
    {
        pointFigures.clear();
        path.clear();
        hasPath = false;
    }

    // Reused buffers of DrawPolyline and FillPathWithBorder, so that drawing allocates nothing.
    std::vector<QPointF> scratchPoints;
    std::vector<QLineF> scratchLines;
    std::vector<QPointF> scratchOutline;

    // Clips pushed on the target, as device-space rectangles; their intersection is the clip.
    std::vector<QRectF> clips;
};

// The caps that a stroke of a figure without length shows: the painter draws nothing for it (and
// drops segments that end where they start), where a round cap must leave a dot and a square
// cap a square, both as wide as the pen and the square upright in user space. Draws them at
// `points` with the pen's colour; the painter's pen and brush are left as they were.
void DrawDegenerateCaps(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen);

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// A stroke width that draws: positive and finite.
inline bool IsDrawableWidth(float width) noexcept
{
    return width > 0 && std::isfinite(width);
}

inline QColor ToQColor(Rgba color)
{
    return QColor(color.r, color.g, color.b, color.a);
}

inline QTransform ToQTransform(const Matrix& m)
{
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

}  // namespace Tavrik
