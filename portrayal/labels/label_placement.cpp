// Placing a label text against the frame's label plane.
#include <algorithm>

#include "core/code_page.h"
#include "core/rounding.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {
namespace {

// Texts of more than this many UTF-16 units wrap when their instruction asks for it.
constexpr std::size_t kUnwrappedUnits = 8;

// Partial overlap is enough, but the comparisons are strict: with a label rectangle ending at x
// 100, a box starting at 100 only touches it and does not count.
bool MeetsLabelRect(const IntRect& box) {
    return box.minX < g_labelRect.maxX && box.maxX > g_labelRect.minX && box.maxY > g_labelRect.minY &&
           box.minY < g_labelRect.maxY;
}

}  // namespace

// Takes the first free position out of three and draws there. The shared text style keeps the font
// and colours set here even when no position is found and false is returned.
bool PlaceLabelText(const std::string& text, std::int32_t x, std::int32_t y, const InstTX& instruction) {
    TextStyle* style = g_textStyle;
    if (style == nullptr || style->canvas == nullptr || g_symbolRenderer == nullptr) {
        return false;
    }
    const float size = std::max(1.0f, instruction.bodySize * g_displaySettings.fontRatio);
    // The instruction's style byte: 1 bold, 2 italic, 3 both. The text grammar sets 1 for a
    // CHARS weight digit of 6, so reading 1 as italic slanted every bold chart text.
    const bool bold = instruction.fontStyle == 1 || instruction.fontStyle == 3;
    const bool italic = instruction.fontStyle == 2 || instruction.fontStyle == 3;
    style->SetFont(u"", size, italic, bold);
    style->textColor = g_symbolRenderer->PaletteColor(instruction.color);
    style->halo = instruction.hasHalo != 0;
    if (style->halo) {
        style->haloColor = g_symbolRenderer->PaletteColor(instruction.haloColor);
    }
    const std::u16string wide = FromUtf8(text);
    const bool wrap = instruction.wrap != 0 && wide.size() > kUnwrappedUnits;
    // Millimetres over millimetres per pixel give pixels: 50 mm at 0.25 mm a pixel wraps at 200.
    const float wrapWidth = g_displaySettings.wrapWidthMm / g_pixelSizeMm;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    RectF box;
    if (wrap) {
        box = style->WrappedTextBox(fx, fy, wrapWidth, wide, instruction.hAlign, instruction.vAlign,
                                    instruction.xOffset, instruction.yOffset);
    } else {
        // The box is anchored with the same alignment and offsets that DrawText gets below, so the
        // area claimed belongs to the text drawn.
        const RectF measured = style->canvas->MeasureText(fx, fy, wide);
        box = AnchorTextBox(measured.left, measured.top, measured.Width(), measured.Height(), instruction.hAlign,
                            instruction.vAlign, instruction.xOffset, instruction.yOffset);
    }
    const IntRect base{RoundHalfAway(box.left), RoundHalfAway(box.top), RoundHalfAway(box.right),
                       RoundHalfAway(box.bottom)};
    const std::int32_t height = base.maxY - base.minY;
    // A box from y 100 to 112 is tried there, then at 112 to 124, then at 88 to 100. Neighbouring
    // positions share only an edge.
    for (const std::int32_t shift : {0, height, -height}) {
        const IntRect shifted{base.minX, base.minY + shift, base.maxX, base.maxY + shift};
        if (!MeetsLabelRect(shifted) || !g_labelPlane.IsFree(shifted)) {
            continue;
        }
        // Claimed in the plane so that labels placed later find the area taken; rejected positions
        // leave no trace there.
        g_labelPlane.Add(shifted);
        // The anchor moves by the same shift as the box, which keeps the text inside the area just
        // claimed.
        const float ty = fy + static_cast<float>(shift);
        if (wrap) {
            style->DrawWrappedText(fx, ty, wrapWidth, wide, instruction.hAlign, instruction.vAlign,
                                   instruction.xOffset, instruction.yOffset);
        } else {
            style->DrawText(fx, ty, wide, instruction.hAlign, instruction.vAlign, instruction.xOffset,
                            instruction.yOffset);
        }
        return true;
    }
    return false;
}

}  // namespace Tavrik
