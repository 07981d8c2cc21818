// CSelIdentifyLyr: the render layer that draws the geometry of the identify result chosen in the
// identify dialog, in cyan: points as 6 mm squares, lines along their parts, areas filled
// translucent. It draws the value of IdentifyHighlightSnapshot, taken once per frame, and never
// reaches into the dialog or the side panel from the render thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"
#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class CSelIdentifyLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kPointHalfMm = 3.0f;
    static constexpr float kLineWidthMm = 0.5f;

private:
    std::vector<IntPoint> pixels_;  // render thread only, kept from frame to frame
};

}  // namespace Tavrik
