// CMeasureLyr: the paint overlay of the measuring tool. While the chart window measures it draws
// a cross at the cursor, the snap markers, the measured polyline with a rubber leg from the last
// point to the cursor, and that leg's rhumb-line course and distance beside the cursor. It reads
// the chart window's measuring state at every paint, on the UI thread.
#pragma once

#include <vector>

#include "editing/geometry_edit_state.h"
#include "portrayal/view/tracking_layer.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class CMeasureLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kCrossArmMm = 1.5f;
    static constexpr float kLabelFontMm = 3.51f;
    static constexpr float kLabelGapMm = 2.0f;

private:
    std::vector<PointF> pixels_;  // scratch, kept from paint to paint
};

}  // namespace Tavrik
