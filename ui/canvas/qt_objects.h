// The Qt objects behind `Image` and `Canvas`. Included only by the drawing layer's own sources:
// no header outside ui/canvas sees Qt.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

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
    std::optional<QBrush> bitmapBrush;
    std::optional<QFont> font;
    // What is set on the painter now, so repeated draws set nothing.
    enum class PainterPen { kUnknown, kStroke, kText, kNone };
    PainterPen painterPen = PainterPen::kUnknown;
    bool painterBrushIsFill = false;
    qreal painterOpacity = 1.0;

    QPainterPath path;
    bool hasPath = false;
    bool figureOpen = false;

    // Clips pushed on the target, as device-space rectangles; their intersection is the clip.
    std::vector<QRectF> clips;
};

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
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
