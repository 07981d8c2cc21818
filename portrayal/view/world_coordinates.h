// Conversion between world coordinates (Web-Mercator metres, as doubles) and the fixed-point form
// in which every stored geometry keeps them: int32 hundredths of a metre.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

namespace Tavrik {

// Largest magnitude a fixed coordinate may take; the negative limit is symmetric so that a value
// and its negation are both representable.
inline constexpr std::int32_t kFixedCoordinateLimit = 2147483647;

// Fixed coordinates per metre: stored geometry is kept to the centimetre.
inline constexpr double kFixedUnitsPerMetre = 100.0;

// One world value (metres) as hundredths of a metre: rounded half away from zero and clamped to
// ±kFixedCoordinateLimit. A NaN gives 0, so a failed projection never yields an undefined cast.
std::int32_t WorldToFixed(double metres) noexcept;

// A world point converted with the one-value form.
IntPoint WorldToFixed(double x, double y) noexcept;

}  // namespace Tavrik
