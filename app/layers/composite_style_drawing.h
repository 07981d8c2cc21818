// How the instructions of a composite style are drawn along screen points: lines (LS, LC, SL) on
// any path, area fills (AC, AP) only on a closed ring. The style pickers' samples and the
// correction layer draw alike through it.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"
#include "presentation/inst_list.h"

namespace Tavrik {

class Canvas;
class InstBS;
class SymbolRenderer;

// The symbol and rotation of a point symbol (SY upright, SYD at its angle turned into the
// canvas's sense); false for the other instructions.
bool PointSymbol(const InstBS& instruction, std::int32_t& symbol, std::uint16_t& rotation);

// One instruction over `count` points (at least 2); others than the five are ignored.
void DrawStyleInstruction(SymbolRenderer& renderer, Canvas& canvas, const InstBS& instruction, const IntPoint* points,
                          std::int32_t count, bool area);
// Every instruction of a style, in order, over `count` points (at least 2).
void DrawStyleInstructions(SymbolRenderer& renderer, Canvas& canvas, const InstList& instructions,
                           const IntPoint* points, std::int32_t count, bool area);
// How many pixels beyond its points a path drawn with `instructions` can paint, for a canvas of
// that miter limit; -1 when no bound is known (complex lines lay symbols of their own size).
std::int32_t StyleReachPixels(const SymbolRenderer& renderer, const InstList& instructions, float miterLimit);

}  // namespace Tavrik
