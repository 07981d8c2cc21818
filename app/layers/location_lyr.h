// CLocationLyr: the pin of the locate tool, a render layer drawn into every frame. The pin image
// (PNG 168, its tip at the bottom centre) stands 5 mm high with its tip on the located position.
//
// The dialog moves the pin on the UI thread while the render thread may be drawing it: the
// position is published as a per-frame snapshot, so a frame draws one position from start to end.
#pragma once

#include <cstdint>

#include "app/layers/marker_image.h"
#include "editing/geometry_edit_state.h"
#include "portrayal/frames/frame_snapshot.h"
#include "portrayal/view/tracking_layer.h"
#include "ui/toolkit/image_cache.h"

namespace Tavrik {

class CLocationLyr : public TrackingLayer {
public:
    // At the world origin until the first locate.
    CLocationLyr() { position_.Publish({}); }

    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    // UI thread: the world position (metres) the next frames mark.
    void MoveTo(const WorldPoint& position) { position_.Publish(position); }
    WorldPoint Position() const { return *position_.Take(); }

    static constexpr std::int32_t kPinImageId = 168;
    static constexpr float kMarkerHeightMm = Tavrik::kMarkerHeightMm;

private:
    FrameSnapshot<WorldPoint> position_;
    // Render thread only: the pin, decoded at its first frame and kept for the layer's life.
    ImageCache images_;
};

}  // namespace Tavrik
