// The light description text (the S-52 procedure LITDSN): the chart abbreviation of a light's
// character, such as "Fl(2)WR 10s12m15M", drawn where a text instruction's text is the marker
// "'LITDSN'".
#pragma once

#include <cstddef>
#include <string>

namespace Tavrik {

// The text that stands for the marker in a TX instruction.
inline constexpr const char* kLightDescriptionMarker = "'LITDSN'";

// The longest description: the texts are drawn from 256-byte buffers, so a longer one (only a
// damaged SIGGRP makes one) is cut at this many bytes.
inline constexpr std::size_t kLightDescriptionLimit = 255;

// Clears `text`, then writes the description of the current feature.
void CsLITDSN(std::string& text);

}  // namespace Tavrik
