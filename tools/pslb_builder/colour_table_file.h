// The colour table the container ships, kept as a text file beside the tool: comment lines
// start with "#"; every other line is a token and its R G B in hexadecimal for each scheme, in
// scheme order ("CHBLK 070707 444B44 2D312B").
#pragma once

#include <string>

#include "presentation/color_table.h"

namespace Tavrik::PslbBuilder {

// Fills `table` (cleared first) with the file's tokens and one palette per scheme column.
// False, with a message, on a missing file, a malformed line or rows with different scheme counts.
bool ReadColourTableFile(const std::string& path, ColorTable& table, std::string& error);

}  // namespace Tavrik::PslbBuilder
