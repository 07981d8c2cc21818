// The read-out in the lower right corner of the chart window: the longitude and latitude under
// the cursor and the display scale on the equator. A double tap opens the locate-and-scale tool.
#pragma once

#include <cstdint>
#include <string>

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class CChartView;
class CDlgScaleAndPos;

// "1 : N" for a view of `pixelsPerMetre` on a screen of `pixelSizeMm` pixels: the scale on the
// equator, without the latitude factor.
std::u16string ScaleReadout(double pixelsPerMetre, float pixelSizeMm);

class CScaleAndPos : public uiView {
public:
    explicit CScaleAndPos(CChartView& owner);

    // Shows the locate-and-scale dialog, made at the first double tap.
    void ShowLocateDialog();

    CChartView& chartView;
    // Owned by the chart window as its child; null until the first double tap.
    CDlgScaleAndPos* locateDialog = nullptr;

private:
    void Paint(Canvas& canvas);
};

}  // namespace Tavrik
