// The samples of the style pickers: a composite style drawn with a renderer of the picker's own
// (not the render thread's) into a rectangle of the picker's list.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"
#include "presentation/inst_list.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Canvas;
class SymbolRenderer;

// The union of the boxes of the style's point symbols (SY, and SYD at its rotation) about their
// pivots; false when it has none.
bool PointSymbolsBox(SymbolRenderer& renderer, const InstList& style, IntRect& box);
// Draws the style's point symbols so that the centre of their union lands at (x, y).
void DrawPointSymbols(SymbolRenderer& renderer, const InstList& style, float x, float y);

// A line style along the horizontal middle of `rect`, or an area style over a ring inset by a
// quarter of the rectangle's height. `kind` 1 draws the point symbols at the centre.
void DrawStyleSample(SymbolRenderer& renderer, Canvas& canvas, std::uint8_t kind, const InstList& style,
                     const RectF& rect);

}  // namespace Tavrik
