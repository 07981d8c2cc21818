// CCORLyr: the render layer that draws the user's corrections into every frame of the chart
// window, first of its overlay layers: each correction by the composite style its name picks in
// the point, line or area list, point corrections with their labels. A correction with a minimum
// display scale is hidden while the view is smaller in scale, unless it is selected.
//
// It reads g_correctionRecords and the style lists, which change only while the render thread
// is paused, and the corrections list's selection from the snapshot the list publishes: it takes
// one value per frame and never walks the panel's views.
//
// Lines and areas are gathered between point corrections and drawn in bands on threads of the
// layer's own (CorrectionBands), which keeps the order and the pixels of drawing them in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "app/layers/correction_bands.h"
#include "core/int_geometry.h"
#include "portrayal/view/tracking_layer.h"
#include "presentation/inst_list.h"

struct PointLabelStyle;

namespace Tavrik {

class CCORLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    // The display scale the minimum scales compare with: the denominator at the world origin,
    // rounded half away from zero.
    static std::int64_t CurrentScale(const ViewTransform& transform);

private:
    // Scratch, kept from frame to frame.
    std::vector<IntPoint> screenPoints;
    CorrectionBands bands;
};

// A point correction's symbols at a screen point, then its label when it has one.
void DrawPointCorrection(const IntPoint& at, const InstList& instructions, const PointLabelStyle* label);

}  // namespace Tavrik
