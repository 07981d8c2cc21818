// The definitions the build adds to a default source that lacks them, taken from an IHO
// presentation library in its DAI form: the items a pick list names, converted as the library's
// own items are, and written in the symbol JSON form that the builder reads with --extras. The
// written file is kept with the sources, so a build without the IHO library draws them as that
// library defines them.
//
// A pick list names one item a line, its kind and its name ("symbol DRFSTA01", "linestyle
// ARCSLN01", "pattern FOULAR01"); blank lines and lines starting with "#" are passed over. A
// third word "replacing" ("linestyle RCRTCL12 replacing") marks a name that the default source
// defines too, but whose drawing there says something else to a mariner: the written definition
// says so ("replacing": true), and the builder draws it in place of the source's.
#pragma once

#include <string>
#include <vector>

#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// The pick list's word, and the written definition's key, for a definition that takes the place
// of the default source's.
inline constexpr const char* kReplacingKey = "replacing";

struct PickedName {
    ItemKind kind = ItemKind::kSymbol;
    std::string name;
    bool replacing = false;
};

// False, with a message, when the file cannot be read or a line names no known kind or has a third
// word other than "replacing".
bool ReadPickList(const std::string& path, std::vector<PickedName>& names, std::string& error);

// Writes the picked definitions of `items` (a whole library, in source order) to `outPath`,
// symbols, line styles and patterns each in pick-list order. False, with a message, when a
// picked name stands for different definitions in the library, the library lacks it (or has it
// only as a picture), or it does not convert.
bool WritePickedDefinitions(std::vector<SourceItem> items, const std::vector<PickedName>& names,
                            const std::string& outPath, std::string& error);

}  // namespace Tavrik::PslbBuilder
