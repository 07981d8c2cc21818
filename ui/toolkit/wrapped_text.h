// Text broken into lines at any UTF-16 unit (no word boundaries) to fit a width, as the forms'
// messages and notes are drawn.
#pragma once

#include <string_view>

#include "ui/canvas/canvas.h"

namespace UI {

// Draws `text` from the top left of `frame` in the canvas's current font and colour: each line is
// as long as fits the frame's width, the next one a measured text height lower, each centred
// vertically in its own height. Nothing is drawn in an empty frame.
void DrawWrappedText(Tavrik::Canvas* canvas, const Tavrik::RectF& frame, std::u16string_view text);

}  // namespace UI
