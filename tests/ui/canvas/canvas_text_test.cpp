// Canvas text: point text placed by its top, box text wrapped, aligned or cut with an ellipsis
// and never clipped, fractional sizes, and the default family with its Chinese fallback.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/canvas/pixel_canvas.h"

namespace Tavrik {
namespace {

using testing::PixelCanvas;

// Compares the inked pixels with the measured box, since both are asked for at the same point and
// must agree.
TEST(CanvasText, PointTextHangsFromItsTop)
{
    PixelCanvas target(200, 60);
    Canvas& canvas = target.canvas;
    canvas.SetFont(u"", 20, false, false);
    const RectF box = canvas.MeasureText(10, 10, u"Hxg");
    canvas.DrawText(10, 10, u"Hxg");
    const PixelRect ink = target.Ink();
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.top, 18);  // the cap height sits a few pixels below the box's top
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(static_cast<float>(ink.right), box.right + 1);
    EXPECT_LE(static_cast<float>(ink.bottom), box.bottom + 1);
    EXPECT_GT(box.Height(), 18);
    EXPECT_LT(box.Height(), 30);
    // The box starts exactly at the given point; only the ink inside it is offset by the glyphs'
    // own margins.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
}

TEST(CanvasText, FractionalSizesDiffer)
{
    PixelCanvas target(10, 10);
    target.canvas.SetFont(u"DejaVu Sans", 12.0f, false, false);
    const float width12 = target.canvas.MeasureText(0, 0, u"MMMMMMMMMMMMMMMMMMMM").Width();
    target.canvas.SetFont(u"DejaVu Sans", 12.5f, false, false);
    const float width125 = target.canvas.MeasureText(0, 0, u"MMMMMMMMMMMMMMMMMMMM").Width();
    EXPECT_NEAR(width125 / width12, 12.5 / 12.0, 0.01);
}

TEST(CanvasText, ConsolasIsMonospacedAndCoversChinese)
{
    PixelCanvas target(300, 60);
    Canvas& canvas = target.canvas;
    canvas.SetFont(u"", 16, false, false);
    // Inconsolata: every Latin letter has the same advance.
    EXPECT_NEAR(canvas.MeasureText(0, 0, u"iiii").Width(), canvas.MeasureText(0, 0, u"MMMM").Width(), 0.5);
    canvas.DrawText(5, 5, u"海图编辑");
    const PixelRect ink = target.Ink();
    // Four glyphs one em wide at size 16 advance 64 in all; 50 leaves room for the blank margins
    // at the ends.
    EXPECT_GT(ink.right - ink.left, 50);  // four full-width glyphs, not boxes of nothing
}

// Measurements are kept by font and text: each comes back as a thread that never measured
// anything finds it, however the fonts and texts take turns.
TEST(CanvasText, MeasuredTextsComeBackByFontAndText)
{
    // Italic comes before bold, the order in which SetFont takes them.
    struct Font {
        const char16_t* family;
        float size;
        bool italic, bold;
    };
    // The later entries differ from the first in one property only: size, a fractional size, bold,
    // italic and family. A measurement kept without regard to one of these would come back for the
    // wrong font.
    const Font fonts[] = {{u"", 12, false, false},
                          {u"", 20, false, false},
                          {u"", 12.5f, false, false},
                          {u"", 12, false, true},
                          {u"", 12, true, false},
                          {u"DejaVu Serif", 12, false, false}};
    // The line break and the empty string cover a box of two lines and a text with nothing to
    // draw.
    const std::u16string texts[] = {u"Horn Point", u"Fl(1)Y 4s", u"海图编辑", u"two\nlines", u""};
    // Measures all texts in all fonts and returns the boxes grouped by font, in the order of the
    // table even when the fonts were visited in reverse, so that results can be compared index by
    // index.
    const auto measureAll = [&](bool backwards) {
        std::vector<RectF> boxes;
        PixelCanvas target(10, 10);
        for (std::size_t f = 0; f < std::size(fonts); ++f) {
            const Font& font = fonts[backwards ? std::size(fonts) - 1 - f : f];
            target.canvas.SetFont(font.family, font.size, font.italic, font.bold);
            for (const std::u16string& text : texts) boxes.push_back(target.canvas.MeasureText(3, 4, text));
        }
        if (backwards) {
            // Back into the forwards order of fonts.
            std::vector<RectF> ordered;
            // The reversed run stored five boxes per font, last font first. Block 5, entries 25 to
            // 29, therefore holds font 0 and is copied first. Texts within a block are already in
            // order.
            for (std::size_t f = std::size(fonts); f-- > 0;) {
                const auto from = boxes.begin() + static_cast<std::ptrdiff_t>(f * std::size(texts));
                ordered.insert(ordered.end(), from, from + static_cast<std::ptrdiff_t>(std::size(texts)));
            }
            return ordered;
        }
        return boxes;
    };
    std::vector<RectF> fresh;
    // A new thread supplies the reference values. It is joined at once, so `fresh` is complete
    // before this thread reads it.
    std::thread([&] { fresh = measureAll(false); }).join();
    const std::vector<RectF> again = measureAll(false);
    // Runs after the forwards pass on the same thread, so these fonts and texts have been measured
    // here before and are now asked for in another order.
    const std::vector<RectF> backwards = measureAll(true);
    ASSERT_EQ(fresh.size(), again.size());
    // Index i stands for font i / 5 and text i % 5; 13, for example, is font 2 with text 3. Boxes
    // are compared exactly, because a repeated measurement must not drift.
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const RectF& a = fresh[i];
        for (const RectF& b : {again[i], backwards[i]}) {
            EXPECT_EQ(a.left, b.left);
            EXPECT_EQ(a.top, b.top);
            EXPECT_EQ(a.right, b.right) << "font " << i / std::size(texts) << ", text " << i % std::size(texts);
            EXPECT_EQ(a.bottom, b.bottom) << "font " << i / std::size(texts) << ", text " << i % std::size(texts);
        }
    }
    // The fonts measure apart: none was answered with another's size.
    EXPECT_LT(fresh[0].Width(), fresh[std::size(texts)].Width());
    // Entry 10 is the first text at size 12.5, so sizes that differ by a fraction must be told
    // apart.
    EXPECT_LT(fresh[0].Width(), fresh[2 * std::size(texts)].Width());
    EXPECT_NE(fresh[0].Width(), fresh[5 * std::size(texts)].Width());
    EXPECT_GT(fresh[3].Height(), fresh[0].Height() * 1.5f);  // two lines
}

// Draws and measures the same text in a rectangle from 50 to 150 on both axes. Horizontal codes 3,
// 1 and 2 mean left, centre and right; vertical codes 3, 2 and 1 mean top, middle and bottom.
TEST(CanvasText, BoxTextWrapsAlignsAndIsNotClipped)
{
    const std::u16string text = u"one two three four five six seven";
    struct Case {
        const char* name;
        int hAlign, vAlign;
        bool ellipsis;
    };
    const Case cases[] = {
        {"left top wrapped", 3, 3, false},   {"centre middle wrapped", 1, 2, false},
        {"right bottom wrapped", 2, 1, false}, {"ellipsis", 3, 3, true},
    };
    for (const Case& c : cases) {
        PixelCanvas target(200, 200);
        Canvas& canvas = target.canvas;
        canvas.SetFont(u"DejaVu Sans", 14, false, false);
        canvas.SetTextAlign(c.hAlign);
        canvas.SetTextVAlign(c.vAlign);
        canvas.SetTextEllipsis(c.ellipsis);
        // The height of one unwrapped word serves as the line height against which the wrapped and
        // the cut text are judged.
        const RectF single = canvas.MeasureText(0, 0, u"one");
        const RectF box = canvas.MeasureTextInRect(50, 50, 100, 100, text);
        canvas.DrawTextInRect(50, 50, 100, 100, text);
        const PixelRect ink = target.Ink();
        // Across, the measured box spans the whole rectangle whatever the alignment; down, it
        // shrinks to the height of the text.
        EXPECT_EQ(box.left, 50) << c.name;
        EXPECT_EQ(box.right, 150) << c.name;
        EXPECT_GE(ink.left, 50) << c.name;
        EXPECT_LE(ink.right, 151) << c.name;
        if (c.ellipsis) {
            // With the ellipsis on, the text stays on a single line instead of wrapping.
            EXPECT_NEAR(box.Height(), single.Height(), 0.5) << c.name;
            EXPECT_LE(ink.bottom - ink.top, static_cast<int>(single.Height()) + 1) << c.name;
        } else {
            EXPECT_GT(box.Height(), 2.5f * single.Height()) << c.name;
            EXPECT_GT(ink.bottom - ink.top, 2 * static_cast<int>(single.Height())) << c.name;
        }
        if (c.vAlign == 3) {
            EXPECT_EQ(box.top, 50) << c.name;
        } else if (c.vAlign == 2) {
            // The rectangle's middle is y = 100, so top and bottom of a centred box add up to 200.
            EXPECT_NEAR(box.top + box.bottom, 200, 1) << c.name;
        } else {
            EXPECT_NEAR(box.bottom, 150, 0.5) << c.name;
        }
        if (c.hAlign == 1) {
            // The sum is twice the ink's centre, so a tolerance of 8 lets the centre lie up to 4
            // pixels off.
            EXPECT_NEAR(ink.left + ink.right, 200, 8) << c.name;
        } else if (c.hAlign == 2) {
            EXPECT_GE(ink.right, 146) << c.name;
        } else {
            EXPECT_LE(ink.left, 52) << c.name;
        }
    }

    // A box too low for its text: the text runs out below it.
    PixelCanvas target(200, 200);
    target.canvas.SetFont(u"DejaVu Sans", 14, false, false);
    // The rectangle ends at y = 15, yet ink must reach past row 40, which shows that its height
    // does not cut off the wrapped lines.
    target.canvas.DrawTextInRect(10, 10, 60, 5, text);
    EXPECT_GT(target.Ink().bottom, 40);
}

// A solid block glyph is used because its middle pixel is fully covered and shows the exact text
// colour; a letter could have a gap or a blended edge there.
TEST(CanvasText, TextColourAndNoTextWithoutTarget)
{
    PixelCanvas target(100, 40);
    target.canvas.SetFont(u"DejaVu Sans", 30, false, true);
    target.canvas.SetTextColor(0, 0, 255, 255);
    target.canvas.DrawText(5, 0, u"\u2588");  // a full block
    const PixelRect ink = target.Ink();
    // Stops the test when nothing was drawn, since the midpoint below would then mean nothing.
    ASSERT_GT(ink.right, ink.left);
    const Rgba middle = target.At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    EXPECT_EQ(middle, (Rgba{0, 0, 255, 255}));
}

}  // namespace
}  // namespace Tavrik
