// The measure of a drawing's blocks (tools/drawing_expansion) as the conversion service's
// refusal: a drawing whose blocks GDAL would plainly expand past the measure's limits is refused
// at once, before a converter is started for it, with the limit it passes.
#pragma once

#include <string>
#include <string_view>

namespace Tavrik::Standin {

// False, with the reason in `error`, for a drawing past the limits of drawing_expansion.h.
bool WithinExpansionLimits(std::string_view drawing, std::string& error);

}  // namespace Tavrik::Standin
