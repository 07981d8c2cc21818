// The display filter of one feature: its scale minimum against the scale being drawn, its rule's
// display category against the mariner's setting, and its viewing group against the switches.
#pragma once

#include <cstdint>

namespace Tavrik {

// Scale denominator of the cell being portrayed; the render pass sets it for each cell before
// collecting it. Drawing thread only.
extern double g_cellScale;

// False when the scale minimum is negative, or positive and exceeded by g_cellScale by more
// than 1; false when the display category setting is 1 and `category` is not 1, or it is 2 and
// `category` is not 1, 2 or 4; false when `viewingGroup` is switched off (a group absent from the
// switches is shown); true otherwise.
bool IsFeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup);

}  // namespace Tavrik
