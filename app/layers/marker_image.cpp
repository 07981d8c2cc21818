/*
 * Stretches the full image into the box from MarkerBox; an image without height is skipped, as its
 * box would have no width.
 */
#include "app/layers/marker_image.h"

#include "app/layers/notice_geometry.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

void DrawMarkerImage(Canvas& canvas, const Image& image, const IntPoint& at, float height)
{
    if (image.Height() <= 0) return;
    canvas.DrawImage(image, MarkerBox(image, at, height),
                     RectF{0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())}, 1.0f);
}

}  // namespace Tavrik
