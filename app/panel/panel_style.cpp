/*
 * Converts physical sizes to pixels, passes colours to a canvas and measures or shortens text for
 * the panel's views. The helpers keep no state of their own; only MeasurePanelText touches a
 * shared object, the scratch canvas.
 */
#include "app/panel/panel_style.h"

#include "app/panel/scratch_canvas.h"
#include "core/code_page.h"
#include "portrayal/frames/image_canvas.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_view.h"

namespace Tavrik {

// At 0.25 mm per pixel, 10 mm become 40 pixels.
float MmToPixels(const uiView& view, float millimetres) noexcept { return millimetres / view.PixelSizeMm(); }

float PointsToPixels(const uiView& view, float points) noexcept { return MmToPixels(view, points * kPointMm); }

void SetFill(Canvas& canvas, const Rgba& colour) { canvas.SetFillColor(colour.r, colour.g, colour.b, colour.a); }

void SetStroke(Canvas& canvas, const Rgba& colour) { canvas.SetStrokeColor(colour.r, colour.g, colour.b, colour.a); }

void SetTextColour(Canvas& canvas, const Rgba& colour) { canvas.SetTextColor(colour.r, colour.g, colour.b, colour.a); }

TextSize MeasurePanelText(std::u16string_view family, float sizePixels, bool italic, bool bold,
                          std::u16string_view text)
{
    Canvas& canvas = GetScratchCanvas().GetCanvas();
    // The canvas is shared, so the font is set before every measurement.
    canvas.SetFont(family, sizePixels, italic, bold);
    const RectF box = canvas.MeasureText(0, 0, text);
    return {box.Width(), box.Height()};
}

std::u16string Utf16(std::string_view utf8) { return FromUtf8(std::string(utf8)); }

bool IsHoveredOrPressed(const uiView& view)
{
    const std::int32_t state = uiView::PointerState(view);
    return state == 1 || state == 2;
}

std::u16string FitWithEllipsis(const std::u16string& text, float width,
                               const std::function<float(const std::u16string&)>& measure)
{
    if (measure(text) <= width) return text;
    // The widths of the prefixes grow with their length: search for the longest that fits.
    std::size_t fits = 0;
    // The answer stays at or above `fits` and below `fails`. With 8 characters of 10 units, dots
    // of 15 and a width of 60, length 4 fits (55), 6 and 5 do not (75, 65), and 4 remains.
    std::size_t fails = text.size();
    while (fails - fits > 1) {
        const std::size_t middle = (fits + fails) / 2;
        if (measure(text.substr(0, middle) + u"...") <= width)
            fits = middle;
        else
            fails = middle;
    }
    // If no prefix fits, the dots stand alone, even when they are wider than `width`.
    return text.substr(0, fits) + u"...";
}

}  // namespace Tavrik
