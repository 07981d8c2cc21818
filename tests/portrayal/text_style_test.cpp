// The label style: anchoring, font changes that reach the canvas only when they change anything,
// the halo, and the off-screen canvas it draws on.
#include "portrayal/labels/text_style.h"

#include <gtest/gtest.h>

#include "portrayal/frames/image_canvas.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

// The codes differ by axis: horizontally 1 centres and 2 puts the right edge on the point,
// vertically 1 puts the bottom edge there and 2 centres. Offsets scale with the text height: dx
// counts half heights, dy whole ones, so dy = -1 lifts the 10-high box from 50 to 40.
TEST(AnchorTextBox, CodesAndOffsets) {
    struct Case {
        std::int32_t horizontal, vertical;
        std::int8_t dx, dy;
        RectF box;
    };
    // A 40 × 10 text at (100, 50).
    const Case cases[] = {
        {0, 0, 0, 0, {100, 50, 140, 60}},
        {1, 2, 0, 0, {80, 45, 120, 55}},   // centred both ways
        {2, 1, 0, 0, {60, 40, 100, 50}},   // bottom-right corner on the point
        {0, 0, 2, 0, {110, 50, 150, 60}},  // two half heights right
        {0, 0, 0, -1, {100, 40, 140, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorTextBox(100, 50, 40, 10, c.horizontal, c.vertical, c.dx, c.dy), c.box)
            << c.horizontal << "," << c.vertical << "," << int{c.dx} << "," << int{c.dy};
    }
}

class TextStyleOnImage : public ::testing::Test {
protected:
    void SetUp() override {
        Tavrik::testing::EnsureGuiApplication();
        ASSERT_TRUE(target.IsValid());
    }
    ImageCanvas target{ImageCanvas::kScratchEdge};
    // Declared after the target, so it is destroyed first, while the canvas it may still point to
    // exists.
    TextStyle style;
};

TEST_F(TextStyleOnImage, FontReachesTheCanvasOnlyWhenItChanges) {
    style.Attach(&target.GetCanvas());
    EXPECT_FLOAT_EQ(target.GetCanvas().GetState().fontSize, 12 * 0.351f / 0.2f);
    // Size 3 is set behind the style's back as a marker: a font call from the style would
    // overwrite it.
    target.GetCanvas().SetFont(u"", 3, false, false);
    // Floats near 12 lie about 9.5e-7 apart, so this sum rounds back to 12.
    style.SetFont(u"", 12 + 1e-7f, false, false);
    EXPECT_FLOAT_EQ(target.GetCanvas().GetState().fontSize, 3);  // untouched
    // The size is divided by this value, so zero must not stick; it reads 0.2 afterwards.
    style.SetPixelSize(0);
    EXPECT_FLOAT_EQ(style.pixelSize, 0.2f);
    style.SetPixelSize(0.25f);
    EXPECT_FLOAT_EQ(target.GetCanvas().GetState().fontSize, 12 * 0.351f / 0.25f);
    style.SetFont(u"DejaVu Sans", 10, true, false);
    EXPECT_EQ(target.GetCanvas().GetState().fontFamily, u"DejaVu Sans");
    EXPECT_EQ(target.GetCanvas().GetState().italic, 1);
}

TEST_F(TextStyleOnImage, HaloSurroundsTheText) {
    Canvas& canvas = target.GetCanvas();
    canvas.BeginDraw();
    canvas.Clear(255, 255, 255, 255);
    style.Attach(&canvas);
    style.SetFont(u"", 20, false, true);
    style.halo = true;
    style.haloColor = Rgba{255, 0, 0, 255};
    style.DrawText(128, 128, u"MMM", 1, 2, 0, 0);
    canvas.EndDraw();
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&target.GetImage()));
    int red = 0;
    int dark = 0;
    for (std::uint32_t i = 0; i < lock.Size(); i += 4) {
        const std::uint8_t* p = lock.Data() + i;  // B, G, R, A
        // On white, blended edge pixels mostly miss both thresholds, which leaves solid halo and
        // solid glyph.
        red += p[2] > 200 && p[1] < 60 && p[0] < 60;
        dark += p[2] < 60 && p[1] < 60 && p[0] < 60;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(dark, 20);
    style.Detach();
    EXPECT_EQ(style.canvas, nullptr);
    EXPECT_EQ(style.WrappedTextBox(0, 0, 50, u"x", 0, 0, 0, 0), RectF{});
}

TEST(ImageCanvas, ZeroSizeIsNotValid) {
    Tavrik::testing::EnsureGuiApplication();
    ImageCanvas canvas(16);
    EXPECT_TRUE(canvas.IsValid());
    // A refused size does not keep the old 16-pixel image; a later good size revives the canvas.
    EXPECT_FALSE(canvas.Resize(0, 100));
    EXPECT_FALSE(canvas.IsValid());
    EXPECT_TRUE(canvas.Resize(3, 5));
    EXPECT_EQ(canvas.Width(), 3);
}

}  // namespace
}  // namespace Tavrik
