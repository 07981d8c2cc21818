// Loading the rule table of a chart cell: each record's instruction list is decoded against the
// presentation library and the rule interned in the program-wide rule set; the cell keeps
// pointers to the shared rules, in record order (the descriptors' 1-based rule positions).
#pragma once

#include "store/oec_file.h"

namespace Tavrik {

class PresentationLibrary;

// Object class of anchorage areas, whose point and area rules show the area's name.
inline constexpr std::int32_t kAnchorageAreaClass = 4;

// Loads the cell's rule table once; true when it is loaded (at once when it already was).
// False, with nothing stored in the cell, when the cell has no table, a record runs past the
// table or its instruction list is broken. Rules already interned stay in the set.
bool LoadRuleTable(OECFile& cell, const PresentationLibrary* library);

}  // namespace Tavrik
