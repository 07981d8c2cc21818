// Cell texts fitted to their width; see fitted_text.h.
#include "app/panel/fitted_text.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr char16_t kEllipsis[] = u"…";
// Sizes tried between the full font and the smallest, in steps of this share.
constexpr float kFontStep = 0.05f;

float WidthOf(Canvas& canvas, std::u16string_view text) { return canvas.MeasureText(0, 0, text).Width(); }

bool IsTrailSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// The text's first `head` and last `tail` code units joined by the ellipsis, never splitting a
// surrogate pair.
std::u16string Elided(std::u16string_view text, std::size_t kept)
{
    std::size_t head = (kept + 1) / 2;
    std::size_t tail = kept - head;
    if (head < text.size() && IsTrailSurrogate(text[head])) --head;
    std::size_t tailStart = text.size() - tail;
    if (tailStart < text.size() && IsTrailSurrogate(text[tailStart])) ++tailStart;
    return std::u16string(text.substr(0, head)) + kEllipsis + std::u16string(text.substr(tailStart));
}

}  // namespace

std::u16string FitTextToWidth(Canvas& canvas, std::u16string_view text, float width, float fontPixels)
{
    for (float share = 1.0f; share > kSmallestFittedFont - kFontStep / 2; share -= kFontStep) {
        canvas.SetFont(u"", fontPixels * share, false, false);
        if (WidthOf(canvas, text) <= width) return std::u16string(text);
    }
    // The most code units that fit beside the ellipsis, found by halving.
    std::size_t fits = 0;
    std::size_t tooMany = text.size();
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        if (WidthOf(canvas, Elided(text, middle)) <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    return Elided(text, fits);
}

}  // namespace Tavrik
