// Texts fitted to the width of a list cell: whole at their size when they fit, drawn smaller down
// to three quarters of it, and past that with their middle left out, never wider than the cell
// and never splitting a character.
#include <gtest/gtest.h>

#include "app/panel/fitted_text.h"
#include "tests/ui/canvas/pixel_canvas.h"

namespace Tavrik::test {
namespace {

constexpr float kFont = 17.55f;  // 3.51 mm at 0.2 mm a pixel
const std::u16string kTrip = u"Trip to Schoodic Woods Campground - Day 1";

float Width(Canvas& canvas, std::u16string_view text) { return canvas.MeasureText(0, 0, text).Width(); }

float FullWidth(Canvas& canvas, std::u16string_view text)
{
    canvas.SetFont(u"", kFont, false, false);
    return Width(canvas, text);
}

TEST(FittedText, ATextKeepsItsSizeShrinksOrLosesItsMiddle)
{
    testing::PixelCanvas pixels(8, 8);
    Canvas& canvas = pixels.canvas;
    const float full = FullWidth(canvas, kTrip);

    // Room enough: the text and its size as they are.
    EXPECT_EQ(FitTextToWidth(canvas, kTrip, full + 1, kFont), kTrip);
    EXPECT_FLOAT_EQ(Width(canvas, kTrip), full);

    // A tenth too little room: whole, drawn smaller.
    EXPECT_EQ(FitTextToWidth(canvas, kTrip, full * 0.9f, kFont), kTrip);
    EXPECT_LE(Width(canvas, kTrip), full * 0.9f);
    EXPECT_GE(Width(canvas, kTrip), full * 0.8f) << "no smaller than it needs";

    // Half the room: at the smallest size, start and end kept around an ellipsis.
    const std::u16string cut = FitTextToWidth(canvas, kTrip, full * 0.5f, kFont);
    EXPECT_LE(Width(canvas, cut), full * 0.5f);
    EXPECT_LT(cut.size(), kTrip.size());
    EXPECT_EQ(cut.substr(0, 4), u"Trip");
    EXPECT_EQ(cut.substr(cut.size() - 5), u"Day 1");
    EXPECT_NE(cut.find(u'…'), std::u16string::npos);
}

TEST(FittedText, NoCharacterIsSplitAndNothingIsLeftButTheEllipsis)
{
    testing::PixelCanvas pixels(8, 8);
    Canvas& canvas = pixels.canvas;
    // Characters beyond the basic plane take two code units each.
    const std::u16string wide = u"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋";
    for (float share : {0.2f, 0.3f, 0.45f, 0.6f}) {
        const std::u16string cut = FitTextToWidth(canvas, wide, FullWidth(canvas, wide) * share, kFont);
        for (std::size_t i = 0; i < cut.size(); ++i) {
            const bool lead = cut[i] >= 0xD800 && cut[i] <= 0xDBFF;
            const bool trail = cut[i] >= 0xDC00 && cut[i] <= 0xDFFF;
            if (lead) {
                EXPECT_TRUE(i + 1 < cut.size() && cut[i + 1] >= 0xDC00 && cut[i + 1] <= 0xDFFF) << share;
            }
            if (trail) {
                EXPECT_TRUE(i > 0 && cut[i - 1] >= 0xD800 && cut[i - 1] <= 0xDBFF) << share;
            }
        }
    }
    EXPECT_EQ(FitTextToWidth(canvas, kTrip, 1, kFont), u"…");
    EXPECT_EQ(FitTextToWidth(canvas, u"", 1, kFont), u"");
}

}  // namespace
}  // namespace Tavrik::test
