// What the overlay layers (corrections, routes, notices) set up alike for a frame: the view's
// screen rectangle, the pixel transform with the thinning of half a millimetre, and the world
// box the screen shows, against which each record's box is culled before it is projected.
#pragma once

#include "core/int_geometry.h"
#include "portrayal/draw_lists/pixel_transform.h"

class ViewTransform;

namespace Tavrik {

struct OverlayFrame {
    explicit OverlayFrame(const ViewTransform& transform);

    IntRect screen;
    PixelTransform pixels;
    IntRect world;

    static constexpr float kThinningMm = 0.5f;
};

// Boxes that only touch meet too.
bool BoxesMeet(const IntRect& a, const IntRect& b) noexcept;
// The render thread is dropping the frame: a layer stops after its current record.
bool FrameDropped() noexcept;

}  // namespace Tavrik
