// CAnnounceLyr: the render layer of the user's notices, drawn while the notices module is active:
// the marker (PNG 168, 5 mm high, standing on its point) at every vertex of a point notice and at
// the middle of a line or the label point of an area, whose outlines are dashed in the colour
// PLRTE. Notices are drawn at every scale and whatever their selection.
//
// It reads g_announceRecords, which changes only while the render thread is paused, and whether
// the module is active from the notices list's snapshot, taken once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"
#include "portrayal/view/tracking_layer.h"
#include "ui/toolkit/image_cache.h"

namespace Tavrik {

class CAnnounceLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr std::int32_t kMarkerImageId = 168;
    static constexpr float kOutlineWidthMm = 0.5f;

private:
    // Scratch, kept from frame to frame.
    std::vector<IntPoint> screenPoints;
    // Render thread only: the marker, decoded at its first frame and kept for the layer's life.
    ImageCache images_;
};

}  // namespace Tavrik
