// Reader of the IHO exchange form of the S-52 presentation library (DAI text records): the
// point symbols (SYMB), line styles (LNST) and patterns (PATT) with their vector commands.
// Colour tables (COLS) and look-up tables (LUPT) are not needed for the container and are skipped.
#pragma once

#include <string>
#include <vector>

#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// Appends the file's vector definitions in file order. False, with a message, when the file
// cannot be read or a definition record is malformed.
bool ReadDaiFile(const std::string& path, std::vector<SourceItem>& items, std::string& error);

}  // namespace Tavrik::PslbBuilder
