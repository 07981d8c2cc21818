/*
 * Builds the screen rectangle, thinning transform and world box of a frame, and holds the layers'
 * culling and abort tests.
 */
#include "app/layers/overlay_frame.h"

#include "core/rounding.h"
#include "core/view_transform.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {

OverlayFrame::OverlayFrame(const ViewTransform& transform)
    : screen{transform.left, transform.top, transform.left + transform.width, transform.top + transform.height}
{
    // With pixels of 0.25 mm the thinning distance is 2 pixels; Setup must precede the box
    // conversion below.
    pixels.Setup(transform, RoundToInt(kThinningMm / g_pixelSizeMm));
    world = pixels.ScreenBoxToWorld(screen);
}

bool BoxesMeet(const IntRect& a, const IntRect& b) noexcept
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool FrameDropped() noexcept { return RenderThread::IsRunning() && g_abortFrame.load(); }

}  // namespace Tavrik
