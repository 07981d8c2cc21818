// Shoreline constructions and quality of position (the S-52 procedures SLCONS, QUALIN and
// QUAPNT): lines whose position is of low accuracy are drawn edge by edge with the LOWACC21
// complex line instead of their normal look, and low-accuracy points and areas get the LOWACC01
// symbol. The accuracy of every edge comes from its flags byte.
#pragma once

#include <cstdint>
#include <memory>

#include "presentation/draw_list_context.h"
#include "presentation/inst_list.h"

namespace Tavrik {

// Registers the edges of the current shoreline construction (a line), each with the normal look
// or the low-accuracy one, both followed by copies of the rule's other instructions (TX, TE, SY,
// SYA).
void CsSLCONS(DrawListContext& context, std::uint8_t priority, const InstList& otherInstructions,
              std::int32_t recordOffset);

// The same for the boundary of a shoreline construction that is an area (no copies).
void CsSLCONSOnDraw(DrawListContext& context, std::uint8_t priority);

// The same as CsSLCONS for coastlines and the other lines that carry a quality of position.
void CsQUALIN(DrawListContext& context, std::int32_t classCode, std::uint8_t priority,
              const InstList& otherInstructions, std::int32_t recordOffset);

// SY LOWACC01 for a low-accuracy point (primitive 1) or an area with a low-accuracy edge (3)
// while viewing group 31011 is switched on; null otherwise.
std::unique_ptr<InstBS> CsQUAPNT(std::uint8_t primitive);

}  // namespace Tavrik
