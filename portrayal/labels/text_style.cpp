// Label boxes and label drawing with the engine's text style.
#include "portrayal/labels/text_style.h"

#include <cmath>

#include "portrayal/frames/image_canvas.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {
namespace {

// Sizes closer than this count as equal, which spares the canvas a needless font change.
constexpr float kSameValue = 1e-6f;
// Vertical code of box text laid out from the top of its box.
constexpr std::int32_t kAlignTop = 3;
// The scratch image of LoadFonts: only the loading matters, not where the sample lands.
constexpr std::uint32_t kFontSampleEdge = 32;

}  // namespace

TextStyle* g_textStyle = nullptr;

// Example: a text of 40 × 10 at (100, 50) with horizontal 1, vertical 2 and offsets 2 and 1. Left
// is 100 + 2 × 10 / 2 - 20 = 90 and top is 50 + 1 × 10 - 5 = 55, so the box runs to (130, 65).
RectF AnchorTextBox(float x, float y, float width, float height, std::int32_t horizontal, std::int32_t vertical,
                    std::int8_t offsetX, std::int8_t offsetY) noexcept {
    const float gx = horizontal == 1 ? -width / 2 : horizontal == 2 ? -width : 0.0f;
    const float gy = vertical == 1 ? -height : vertical == 2 ? -height / 2 : 0.0f;
    const float top = y + offsetY * height + gy;
    const float left = x + offsetX * height / 2 + gx;
    return RectF{left, top, left + width, top + height};
}

void TextStyle::ApplyFont() {
    if (canvas != nullptr) {
        canvas->SetFont(fontFamily, size * kMmPerPoint / pixelSize, italic, bold);
    }
}

void TextStyle::Attach(Canvas* target) {
    // A null target leaves an earlier binding in place; only Detach clears it.
    if (target == nullptr) {
        return;
    }
    canvas = target;
    ApplyFont();
}

void TextStyle::LoadFonts() {
    // Digits and letters, as soundings, light descriptions and names use them.
    constexpr std::u16string_view kSample = u"Fl(2)WR 10s 12m 5M 0123456789";
    ImageCanvas scratch(kFontSampleEdge);
    if (!scratch.IsValid()) {
        return;
    }
    scratch.GetCanvas().BeginDraw();
    Attach(&scratch.GetCanvas());
    DrawText(0, 0, kSample, 0, 0, 0, 0);
    // The canvas belongs to the local `scratch`, so the style must let go of it before the
    // function returns, or it would keep a dangling pointer.
    Detach();
    scratch.GetCanvas().EndDraw();
}

void TextStyle::SetPixelSize(float mm) {
    // ApplyFont and DrawWithHalo divide by the pixel size, so 0 must never be stored. NaN fails
    // both comparisons and is caught only by the isfinite test.
    if (std::fabs(mm - pixelSize) <= kSameValue || std::fabs(mm) <= kSameValue || !std::isfinite(mm)) {
        return;
    }
    pixelSize = mm;
    ApplyFont();
}

void TextStyle::SetFont(std::u16string_view family, float points, bool isItalic, bool isBold) {
    if (family == fontFamily && std::fabs(points - size) <= kSameValue && isItalic == italic && isBold == bold) {
        return;
    }
    fontFamily = family;
    size = points;
    italic = isItalic;
    bold = isBold;
    ApplyFont();
}

// Expects a bound canvas, which both callers check first. `draw` is called up to five times and
// must only place the text, without changing the colour.
template <typename Draw>
void TextStyle::DrawWithHalo(const RectF& box, Draw draw) {
    if (halo) {
        // The reach is turned into pixels, 0.2 / 0.2 = 1 at the default size. Four copies shifted
        // left, right, up and down form the halo, and the text goes last to lie on top of them.
        const float reach = kHaloMm / pixelSize;
        canvas->SetTextColor(haloColor.r, haloColor.g, haloColor.b, haloColor.a);
        draw(box.left - reach, box.top);
        draw(box.left + reach, box.top);
        draw(box.left, box.top - reach);
        draw(box.left, box.top + reach);
    }
    canvas->SetTextColor(textColor.r, textColor.g, textColor.b, textColor.a);
    draw(box.left, box.top);
}

void TextStyle::DrawText(float x, float y, std::u16string_view text, std::int32_t horizontal, std::int32_t vertical,
                         std::int8_t offsetX, std::int8_t offsetY) {
    if (canvas == nullptr || text.empty()) {
        return;
    }
    // Measuring at the anchor gives the text's size and start corner, from which AnchorTextBox
    // then shifts the box by alignment and offsets.
    const RectF measured = canvas->MeasureText(x, y, text);
    const RectF box = AnchorTextBox(measured.left, measured.top, measured.Width(), measured.Height(), horizontal,
                                    vertical, offsetX, offsetY);
    DrawWithHalo(box, [&](float left, float top) { canvas->DrawText(left, top, text); });
}

// Besides measuring, this sets alignment and ellipsis on the canvas, and they stay set after the
// return.
RectF TextStyle::WrappedTextBox(float x, float y, float width, std::u16string_view text, std::int32_t horizontal,
                                std::int32_t vertical, std::int8_t offsetX, std::int8_t offsetY) {
    if (canvas == nullptr || text.empty()) {
        return {};
    }
    canvas->SetTextAlign(horizontal);
    canvas->SetTextVAlign(kAlignTop);
    canvas->SetTextEllipsis(false);
    const RectF measured = canvas->MeasureTextInRect(x, y, width, 0, text);
    return AnchorTextBox(measured.left, measured.top, measured.Width(), measured.Height(), horizontal, vertical,
                         offsetX, offsetY);
}

void TextStyle::DrawWrappedText(float x, float y, float width, std::u16string_view text, std::int32_t horizontal,
                                std::int32_t vertical, std::int8_t offsetX, std::int8_t offsetY) {
    if (canvas == nullptr || text.empty()) {
        return;
    }
    // This call must precede the drawing: it also sets the canvas alignment that DrawTextInRect
    // works with, so the lines break and align as they were measured.
    const RectF box = WrappedTextBox(x, y, width, text, horizontal, vertical, offsetX, offsetY);
    DrawWithHalo(box, [&](float left, float top) { canvas->DrawTextInRect(left, top, width, 0, text); });
}

}  // namespace Tavrik
