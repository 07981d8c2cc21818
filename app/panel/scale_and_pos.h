// The read-out in the lower right corner of the chart window: the longitude and latitude under
// the cursor and the display scale on the equator.
#pragma once

#include <cstdint>
#include <string>

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class CChartView;

// "1 : N" for a view of `pixelsPerMetre` on a screen of `pixelSizeMm` pixels: the scale on the
// equator, without the latitude factor.
std::u16string ScaleReadout(double pixelsPerMetre, float pixelSizeMm);

class CScaleAndPos : public uiView {
public:
    explicit CScaleAndPos(CChartView& owner);

    CChartView& chartView;

private:
    void Paint(Canvas& canvas);
};

}  // namespace Tavrik
