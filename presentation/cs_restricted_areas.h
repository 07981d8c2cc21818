// Restricted areas and restricted points (the S-52 procedures RESARE and RESCSP): a symbol for
// the kind of restriction and whether further restrictions or information apply, and for areas
// a boundary in the kind's line style.
#pragma once

#include <cstdint>
#include <memory>

#include "presentation/conditional_symbology.h"

namespace Tavrik {

// Portrays the current restricted area: its symbol into `output`, its boundary edges to the
// context; sets `priority` to 6 for the entry, anchoring, fishing and caution kinds.
void CsRESARE(DrawListContext& context, InstList& output, std::uint8_t& priority);

// The symbol of a RESTRN value alone, or null when it does not resolve.
std::unique_ptr<InstBS> CsRESTRN(const ListAttribute& restrictions);

}  // namespace Tavrik
