// CSelIdentifyLyr: the render layer that draws the geometry of the identify result chosen in the
// identify dialog, in cyan: a 6 mm square about each point, the lines, and the areas filled
// translucent. The chart window puts it into its render layers for its whole life.
//
// It draws the value of IdentifyHighlightSnapshot taken once at the start of each frame, so the
// dialog can publish new results or a new choice while a frame is being drawn.
#pragma once

#include <vector>

#include "core/int_geometry.h"
#include "portrayal/tracking_layer.h"

namespace Tavrik {

class CSelIdentifyLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kPointHalfMm = 3.0f;
    static constexpr float kLineWidthMm = 0.5f;

private:
    // Scratch for the mapped points of one geometry, kept from frame to frame (render thread).
    std::vector<IntPoint> pixels_;
    std::vector<std::int32_t> partSizes_;
};

}  // namespace Tavrik
