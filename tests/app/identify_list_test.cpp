// The identify list's attribute rows: a value longer than its column (an object's name, as NOAA
// names its buoys) is drawn from its start in the attribute font, as far as the row shows it,
// neither cut short with dots nor drawn smaller; the whole value is the dialog's field below the
// list.
#include <gtest/gtest.h>

#include "app/dialogs/identify_list.h"
#include "core/code_page.h"
#include "tests/ui/canvas/pixel_canvas.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::test {
namespace {

// The dialog's narrowest list: at 0.2 mm pixels its value column holds some 120 pixels.
constexpr int kRowWidth = 320;
constexpr int kRowHeight = 25;
constexpr float kAttributeFontMm = 3.51f;

TEST(IdentifyList, AValueLongerThanItsColumnIsDrawnWholeInTheAttributeFont)
{
    CIdentifyList list;
    IdentifyRow row;
    row.text = FromUtf8("物标名称");
    row.kind = 1;
    row.objectRow = 0;
    row.value = u"Chesapeake Channel Lighted Buoy 86";
    list.Model().rows = {row};
    uiView view;
    view.frame = RectF{0, 0, kRowWidth, kRowHeight};
    Tavrik::testing::PixelCanvas painted(kRowWidth, kRowHeight);
    list.Model().PaintRow(0, view, painted.canvas);
    painted.Save("tests/app/identify_long_value");

    // The value alone, in black in the attribute font, 1 mm right of the divider at 60 % of the
    // row, centred on the row, on the row's white.
    const float mm = 1 / g_pixelSizeMm;
    const float valueLeft = kRowWidth * 0.6f + mm;
    Tavrik::testing::PixelCanvas expected(kRowWidth, kRowHeight);
    expected.canvas.Clear(255, 255, 255, 255);
    expected.canvas.SetFont(u"", kAttributeFontMm * mm, false, false);
    expected.canvas.SetTextColor(0, 0, 0, 255);
    expected.canvas.DrawTextAligned(row.value, RectF{valueLeft, 0, valueLeft, kRowHeight}, 0, 2);
    expected.Save("tests/app/identify_long_value_expected");

    // Inside the value's cell, up to the row's frame, the two agree pixel for pixel.
    int differing = 0;
    int inked = 0;
    for (int y = 2; y < kRowHeight - 2; ++y)
        for (int x = static_cast<int>(valueLeft) - 1; x < kRowWidth - 2; ++x) {
            differing += painted.At(x, y) != expected.At(x, y) ? 1 : 0;
            inked += expected.At(x, y).r < 100 ? 1 : 0;
        }
    EXPECT_GT(inked, 50) << "the value is drawn";
    EXPECT_EQ(differing, 0) << "the value's start, in its font, to the row's edge";
}

}  // namespace
}  // namespace Tavrik::test
