// Obstructions, underwater rocks and wrecks (the S-52 procedures OBSTRN and WRECKS): the depth
// over the object, the isolated-danger test, then symbols, fills, lines and a sounding figure by
// category, water level and depth. The procedures also decide, through the feature display
// filter, whether the object is shown at all.
#pragma once

#include <cstdint>

#include "presentation/cs_hazard_depth.h"
#include "presentation/draw_list_context.h"

namespace Tavrik {

// Portrays the current obstruction or rock (primitive 1 point, 2 line, 3 area): point and area
// instructions into the record, lines and boundaries to the context. False when the class is
// neither OBSTRN nor UWTROC or the object is filtered out: nothing is drawn for it then.
bool CsOBSTRN(DrawListContext& context, std::int32_t classCode, std::uint8_t primitive, HazardPortrayal& record);

// The same for the current wreck (primitive 1 or 3; false for any other).
bool CsWRECKS(DrawListContext& context, std::uint8_t primitive, HazardPortrayal& record);

}  // namespace Tavrik
