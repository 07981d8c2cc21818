/*
 * Paints the placeholder from its public fields as they stand at each paint, so a new text or
 * colour needs no other call here.
 */
#include "app/panel/no_data_list.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

CNoDataList::CNoDataList()
{
    OnPaint = [this](uiView&, Canvas* canvas) {
        // Written as negations so that a NaN size is turned away too.
        if (canvas == nullptr || !(frame.Width() > 0) || !(frame.Height() > 0)) return;
        SetFill(*canvas, backgroundColor);
        canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
        canvas->SetFont(u"", PointsToPixels(*this, fontSize), false, false);
        SetTextColour(*canvas, textColor);
        canvas->DrawTextAligned(text, frame, 1, 2);
    };
}

}  // namespace Tavrik
