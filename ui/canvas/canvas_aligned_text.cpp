// Text placed in a rectangle by its measured box, the way the toolkit's views label themselves.
#include "ui/canvas/canvas.h"

namespace Tavrik {

void Canvas::DrawTextAligned(std::u16string_view text, const RectF& rect, std::int32_t hCode, std::int32_t vCode)
{
    const RectF box = MeasureText(0, 0, text);
    const float freeWidth = rect.Width() - box.Width();
    const float freeHeight = rect.Height() - box.Height();
    float x = rect.left - box.left;
    if (hCode == 1) {
        x += freeWidth * 0.5f;
    } else if (hCode == 2) {
        x += freeWidth;
    }
    float y = rect.top - box.top;
    if (vCode == 2) {
        y += freeHeight * 0.5f;
    } else if (vCode == 1) {
        y += freeHeight;
    }
    DrawText(x, y, text);
}

}  // namespace Tavrik
