// The rounding rule that the whole integer-geometry family shares, and the tolerance of its
// comparisons.
#pragma once

#include <cstdint>

namespace Tavrik {

// Tolerance of geometric comparisons, in the units of the compared values.
inline constexpr double kGeometryTolerance = 1e-6;

// Halves away from zero: v > 0 gives the integer part of v + 0.5, anything else the integer
// part of v - 0.5. Values beyond the int32 range saturate at its ends and NaN gives 0, so the
// conversion never leaves the range of the result type.
std::int32_t RoundHalfAway(double v) noexcept;

// a < b, or b within a +- kGeometryTolerance.
bool LessOrNear(double a, double b) noexcept;

}  // namespace Tavrik

// The rounding rule on a single-precision value, widened to double first.
std::int32_t RoundToInt(float v) noexcept;

namespace Tavrik {
using ::RoundToInt;
}  // namespace Tavrik
