// Opaque images drawn at their own size as row copies.
//
// Source-over of a pixel whose alpha is 255 yields that pixel exactly, so an opaque image drawn
// unscaled at whole-pixel positions is a copy of its rows into the clip. The painter would
// reach the same pixels by blending, which for frame-sized images it spreads over its worker
// threads and waits for; on a busy machine that wait costs more than the copy.
#include <cmath>
#include <cstring>

#include "ui/canvas/canvas.h"
#include "ui/canvas/qt_objects.h"

namespace Tavrik {

namespace {

bool Whole(qreal value) noexcept
{
    return std::isfinite(value) && std::floor(value) == value;
}

bool WholeRect(const QRectF& rect) noexcept
{
    return Whole(rect.left()) && Whole(rect.top()) && Whole(rect.right()) && Whole(rect.bottom());
}

}  // namespace

bool Canvas::CopyOpaqueImage(const Image& image, const RectF& dest, const RectF& source, float opacity)
{
    if (targetKind_ != kImageTarget || targetImage_ == nullptr || targetImage_ == &image || !image.IsOpaque() ||
        opacity < 1.0f) {
        return false;
    }
    const Matrix& m = state_.transform;
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1) {
        return false;
    }
    const QRectF from(QPointF(source.left, source.top), QPointF(source.right, source.bottom));
    const QRectF to = QRectF(QPointF(dest.left, dest.top), QPointF(dest.right, dest.bottom)).translated(m.e, m.f);
    if (from.size() != to.size() || !WholeRect(from) || !WholeRect(to)) {
        return false;
    }
    Device& device = *device_;
    QRectF area = device.deviceRect.intersected(to);
    for (const QRectF& clip : device.clips) {
        area = area.intersected(clip);
    }
    QImage& target = targetImage_->GetPixels()->image;
    const QImage& pixels = image.GetPixels()->image;
    // The painter writes into the target's buffer as it was when painting began: a shared
    // target would be copied away from it by the write access below.
    if (!WholeRect(area) || !target.isDetached() || target.format() != QImage::Format_ARGB32_Premultiplied ||
        pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    if (area.isEmpty()) {
        return true;
    }
    const int left = static_cast<int>(area.left());
    const int top = static_cast<int>(area.top());
    const int sourceLeft = static_cast<int>(from.left() + (area.left() - to.left()));
    const int sourceTop = static_cast<int>(from.top() + (area.top() - to.top()));
    const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
    const int rows = static_cast<int>(area.height());
    for (int row = 0; row < rows; ++row) {
        std::memcpy(target.scanLine(top + row) + static_cast<std::size_t>(left) * 4,
                    pixels.constScanLine(sourceTop + row) + static_cast<std::size_t>(sourceLeft) * 4, rowBytes);
    }
    return true;
}

}  // namespace Tavrik
