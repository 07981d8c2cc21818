// Text placed in a rectangle by its measured box.
#include <gtest/gtest.h>

#include "tests/ui/canvas/pixel_canvas.h"

namespace Tavrik::testing {
namespace {

// Computes where the measured box should land from the space left over in the rectangle, then
// checks that the drawn pixels stay within that box, allowing one pixel for antialiasing.
TEST(CanvasAlignedTextTest, CodesPlaceTheBoxInTheRectangle)
{
    struct Case {
        const char* name;
        std::int32_t h;
        std::int32_t v;
    };
    // The two axes number their codes differently: horizontally 1 is centre and 2 is right, while
    // vertically 2 is centre and 1 is bottom.
    const Case cases[] = {{"top left", 0, 0}, {"centred", 1, 2}, {"bottom right", 2, 1}};
    const RectF rect{20, 10, 180, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelCanvas pixels(200, 100);
        pixels.canvas.SetFont(u"Consolas", 20, false, false);
        pixels.canvas.SetTextColor(0, 0, 0, 255);
        const RectF box = pixels.canvas.MeasureText(0, 0, u"HHHH");
        pixels.canvas.DrawTextAligned(u"HHHH", rect, c.h, c.v);
        const PixelRect ink = pixels.Ink();
        const float freeWidth = rect.Width() - box.Width();
        const float freeHeight = rect.Height() - box.Height();
        // The rectangle is 160 wide, so a box 40 wide leaves 120 free: left is 20, 80 or 140 for
        // codes 0, 1 and 2.
        const float left = rect.left + (c.h == 1 ? freeWidth / 2 : c.h == 2 ? freeWidth : 0);
        const float top = rect.top + (c.v == 2 ? freeHeight / 2 : c.v == 1 ? freeHeight : 0);
        // The ink lies inside the placed layout box, and the box inside the rectangle.
        EXPECT_GE(static_cast<float>(ink.left), left - 1);
        EXPECT_LE(static_cast<float>(ink.right), left + box.Width() + 1);
        EXPECT_GE(static_cast<float>(ink.top), top - 1);
        EXPECT_LE(static_cast<float>(ink.bottom), top + box.Height() + 1);
        if (c.h == 1) {
            // The middle is x = 100. The tolerance of 3 absorbs the uneven blank margins around
            // the glyphs.
            EXPECT_NEAR((ink.left + ink.right) / 2.0f, (rect.left + rect.right) / 2, 3);
        }
    }
}

}  // namespace
}  // namespace Tavrik::testing
