// How the instructions of a composite style are drawn along screen points: lines (LS, LC, SL) on
// any path, area fills (AC, AP) only on a closed ring. The style pickers' samples and the
// correction layer draw alike through it.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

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

}  // namespace Tavrik
