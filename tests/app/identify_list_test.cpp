// The identify list's attribute rows: a value longer than its column (an object's name, as NOAA
// names its buoys) ends in "..." before the row's right edge instead of running under it; the
// whole value is the dialog's field below the list.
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

int DarkInColumns(Tavrik::testing::PixelCanvas& pixels, int from, int to)
{
    int dark = 0;
    for (int y = 3; y < kRowHeight - 3; ++y)
        for (int x = from; x < to; ++x) {
            const Rgba p = pixels.At(x, y);
            dark += p.a > 128 && p.r < 100 && p.g < 100 && p.b < 100 ? 1 : 0;
        }
    return dark;
}

TEST(IdentifyList, AValueLongerThanItsColumnEndsInDotsBeforeTheRowsEdge)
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
    Tavrik::testing::PixelCanvas pixels(kRowWidth, kRowHeight);
    list.Model().PaintRow(0, view, pixels.canvas);
    pixels.image.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/identify_long_value.png");
    const int divider = static_cast<int>(kRowWidth * 0.6f);
    EXPECT_GT(DarkInColumns(pixels, divider + 5, kRowWidth - 10), 50) << "the value is drawn";
    // The last millimetre inside the frame stays clear of text.
    const int millimetre = static_cast<int>(1 / g_pixelSizeMm);
    EXPECT_EQ(DarkInColumns(pixels, kRowWidth - millimetre, kRowWidth - 2), 0) << "the value stops short of the edge";
}

}  // namespace
}  // namespace Tavrik::test
