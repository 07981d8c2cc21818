// CHiddenObjLyr: the render layer that marks every hidden chart object with a cross, so that the
// user finds it again (it is not drawn any more) and can identify it there. The chart module puts
// it into the chart's render layers while its "显示隐藏物标" switch is on.
//
// It draws the table of HiddenObjectDisplaySnapshot, taken once per frame: the UI thread never
// changes a table the render thread is reading.
#pragma once

#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class CHiddenObjLyr : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    // Half the length of a cross's diagonal in x and y, and its stroke width.
    static constexpr float kArmMm = 3.0f;
    static constexpr float kStrokePixels = 3.0f;
    static constexpr float kThinningMm = 0.5f;
};

}  // namespace Tavrik
