// Texts of the side panel's list cells fitted to the cell's width. A name wider than its cell
// was cut at the list's edge without a sign ("Trip to Schoodic Woods Campground - Day" for
// "... - Day 1"), so that two routes could look the same: a text is drawn smaller to fit whole,
// and only where that is not enough loses its middle, which keeps both its start and the end
// that often tells names apart.
#pragma once

#include <string>
#include <string_view>

namespace Tavrik {

class Canvas;

// A text shrinks down to this share of its font size before it loses its middle.
inline constexpr float kSmallestFittedFont = 0.75f;

// Sets the canvas's font (the default family, regular) to the size at which `text` fits `width`
// pixels, between `fontPixels` and kSmallestFittedFont of it, and returns the text to draw in it:
// the text itself, or at the smallest size its start and end joined by "…".
std::u16string FitTextToWidth(Canvas& canvas, std::u16string_view text, float width, float fontPixels);

}  // namespace Tavrik
