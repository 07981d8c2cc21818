// CRTLyr: the render layer of the user's routes, drawn while the routes module is active: each
// route's way points with the symbol WAYPNT01 and its legs with the line style PLNRTE03 over
// them. It reads g_routeRecords, which changes only while the render thread is paused, and
// whether the module is active from the route list's snapshot, taken once per frame.
#pragma once

#include <vector>

#include "core/int_geometry.h"
#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class CRTLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

private:
    // Scratch, kept from frame to frame.
    std::vector<IntPoint> screenPoints;
};

}  // namespace Tavrik
