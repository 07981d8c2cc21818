// The paint overlays that frame on the chart the records checked in an overlay module's list
// (corrections, routes, notices): one CSelOverlayLyr per module, the boxes of the checked records
// grown by 3 mm, drawn while the module is active and no object is being edited. Each takes its
// list's selection from the snapshot the list publishes, once per draw, like the overlay's own
// render layer, so a frame never reads the set the UI thread is changing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/layers/window_state.h"
#include "core/int_geometry.h"
#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

// One record of an overlay list as the frame sees it.
struct FramedRecord {
    std::int32_t id = 0;
    IntRect box;  // hundredths of a metre
    bool hasVertices = false;
};
// Calls its argument for every record of an overlay list, in list order.
using RecordWalk = std::function<void(const std::function<void(const FramedRecord&)>&)>;

class CSelOverlayLyr : public TrackingLayer {
public:
    // `selection` is what the module's list publishes.
    CSelOverlayLyr(const FrameSnapshot<PublishedSelection>& selection, RecordWalk records)
        : selection_(selection), records_(std::move(records)) {}
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kMarginMm = 3.0f;

private:
    const FrameSnapshot<PublishedSelection>& selection_;
    RecordWalk records_;
};

}  // namespace Tavrik
