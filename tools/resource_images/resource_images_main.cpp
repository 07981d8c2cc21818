// Draws the program's own images, so that no picture of the build comes from elsewhere:
//
//   resource_images OUTPUT_FOLDER
//
// writes icon_128.png (the window icon), notice_marker_168.png (a 24 x 48 pin whose bottom
// centre is its tip), point_182.png, line_183.png and area_184.png (the kinds of identified
// objects) and hidden_186.png (a crossed-out eye). Shapes only, no text, so no fonts are needed.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const QColor kNavy(22, 58, 102);
const QColor kSea(64, 142, 196);
const QColor kLand(236, 214, 150);
const QColor kMarker(214, 48, 49);

// An image of that size on a transparent ground, painted antialiased by `paint`.
QImage Draw(int width, int height, const std::function<void(QPainter&)>& paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return image;
}

// A rounded tile of sea with a coast, a compass rose and a course line: a chart and its editor.
QImage DrawIcon()
{
    return Draw(128, 128, [](QPainter& p) {
        QLinearGradient sea(0, 0, 0, 128);
        sea.setColorAt(0, kSea.lighter(115));
        sea.setColorAt(1, kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(sea);
        p.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);

        QPainterPath coast;
        coast.moveTo(4, 70);
        coast.cubicTo(30, 62, 34, 92, 58, 96);
        coast.cubicTo(76, 99, 70, 124, 96, 124);
        coast.lineTo(26, 124);
        coast.quadTo(4, 124, 4, 102);
        coast.closeSubpath();
        p.setBrush(kLand);
        p.drawPath(coast);

        // The rose: a four-pointed star, its north half white.
        const QPointF c(80, 46);
        const double r = 30, w = 7;
        for (int k = 0; k < 4; ++k) {
            const double a = k * M_PI / 2;
            const QPointF tip(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
            const QPointF left(c.x() + w * std::sin(a - M_PI / 2), c.y() - w * std::cos(a - M_PI / 2));
            const QPointF right(c.x() + w * std::sin(a + M_PI / 2), c.y() - w * std::cos(a + M_PI / 2));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({c, left, tip}));
            p.setBrush(QColor(200, 215, 230));
            p.drawPolygon(QPolygonF({c, tip, right}));
        }
        p.setBrush(kMarker);
        p.drawEllipse(c, 4, 4);

        QPen course(Qt::white, 3, Qt::DashLine, Qt::RoundCap);
        p.setPen(course);
        p.drawLine(QPointF(22, 30), QPointF(50, 62));
    });
}

// A map pin: a round head over a point, 24 x 48, the tip at the bottom centre.
QImage DrawNoticeMarker()
{
    return Draw(24, 48, [](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(12, 47.5);
        pin.cubicTo(9, 36, 1, 24, 1, 12);
        pin.arcTo(QRectF(1, 1, 22, 22), 180, -180);
        pin.cubicTo(23, 24, 15, 36, 12, 47.5);
        pin.closeSubpath();
        p.setPen(QPen(kMarker.darker(140), 1.2));
        p.setBrush(kMarker);
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    });
}

QImage DrawPointKind()
{
    return Draw(48, 48, [](QPainter& p) {
        p.setPen(QPen(kNavy, 3));
        p.setBrush(kSea);
        p.drawEllipse(QPointF(24, 24), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 24), 4, 4);
    });
}

QImage DrawLineKind()
{
    return Draw(48, 48, [](QPainter& p) {
        const QPolygonF line({QPointF(6, 38), QPointF(18, 16), QPointF(30, 32), QPointF(42, 10)});
        p.setPen(QPen(kNavy, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
        p.setPen(Qt::NoPen);
        p.setBrush(kSea);
        for (const QPointF& vertex : line) p.drawEllipse(vertex, 4, 4);
    });
}

QImage DrawAreaKind()
{
    return Draw(48, 48, [](QPainter& p) {
        p.setPen(QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kLand);
        p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(30, 6), QPointF(42, 24), QPointF(32, 42), QPointF(10, 36)}));
    });
}

// An open eye struck through.
QImage DrawHidden()
{
    return Draw(48, 32, [](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(4, 16);
        eye.quadTo(24, -2, 44, 16);
        eye.quadTo(24, 34, 4, 16);
        p.setPen(QPen(QColor(70, 70, 70), 3));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        p.drawEllipse(QPointF(24, 16), 6, 6);
        p.setPen(QPen(kMarker, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 29), QPointF(40, 3));
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_images OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const struct {
        const char* file;
        std::function<QImage()> draw;
    } images[] = {
        {"icon_128.png", DrawIcon},       {"notice_marker_168.png", DrawNoticeMarker},
        {"point_182.png", DrawPointKind}, {"line_183.png", DrawLineKind},
        {"area_184.png", DrawAreaKind},   {"hidden_186.png", DrawHidden},
    };
    for (const auto& image : images) {
        if (!image.draw().save(folder + QLatin1String(image.file), "PNG")) {
            std::fprintf(stderr, "resource_images: cannot write %s\n", image.file);
            return 1;
        }
    }
    return 0;
}
