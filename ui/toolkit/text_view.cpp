// Text views: fill, hover and pressed looks, the text, the border.
#include "ui/toolkit/text_view.h"

#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"
#include "ui/toolkit/ui_host.h"

namespace UI {

using Tavrik::Canvas;
using Tavrik::Rgba;

// Paints a view in a fixed order: background, hover or pressed colour, text, then border, so later
// layers cover earlier ones. The constructor installs a paint handler that casts the view back to
// TextView and calls Paint. Fills and border share DrawShape, so they follow the same outline.
TextView::TextView()
{
    // The pixel size is read once, here: at 0.2 mm per pixel the radius is 1 / 0.2 = 5 pixels, and
    // a later change of g_pixelSizeMm does not reach views already built.
    cornerRadiusX = 1.0f / Tavrik::g_pixelSizeMm;
    cornerRadiusY = cornerRadiusX;
    OnPaint = [](Tavrik::uiView& view, Canvas* canvas) { static_cast<const TextView&>(view).Paint(canvas); };
}

void TextView::DrawShape(Canvas* canvas, std::int32_t mode) const
{
    if (rounded) {
        canvas->DrawRoundRect(frame, cornerRadiusX, cornerRadiusY, mode);
    } else {
        canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, mode);
    }
}

void TextView::Fill(Canvas* canvas, const Rgba& color) const
{
    canvas->SetFillColor(color.r, color.g, color.b, color.a);
    DrawShape(canvas, Canvas::kFill);
}

void TextView::Paint(Canvas* canvas) const
{
    // The negated comparisons also turn away a NaN size, which `<= 0` would let through.
    if (!(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    if (backgroundColor != Rgba{}) {
        Fill(canvas, backgroundColor);
    }
    const std::int32_t pointer = PointerState(*this);
    const Rgba look = pointer == Tavrik::uiHost::kHover     ? hoverColor
                      : pointer == Tavrik::uiHost::kPressed ? pressedColor
                                                            : Rgba{};
    if (look != Rgba{}) {
        Fill(canvas, look);
    }
    if (!text.empty()) {
        const Tavrik::RectF box{frame.left + textOffsetX, frame.top + textOffsetY, frame.right + textOffsetX,
                                frame.bottom + textOffsetY};
        canvas->SetTextColor(textColor.r, textColor.g, textColor.b, textColor.a);
        // The font follows the frame: a factor of 0.5 on a 40 pixel high view gives size 20.
        canvas->SetFont(fontFamily, fontSizeFactor * frame.Height(), italic, bold);
        canvas->DrawTextAligned(text, box, hAlign, vAlign);
    }
    if (borderColor != Rgba{}) {
        canvas->SetStrokeWidth(borderWidth);
        canvas->SetStrokeColor(borderColor.r, borderColor.g, borderColor.b, borderColor.a);
        DrawShape(canvas, Canvas::kStroke);
    }
}

}  // namespace UI
