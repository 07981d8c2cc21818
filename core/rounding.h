// The rounding rule that the whole integer-geometry family shares, and the tolerance of its
// comparisons.
#pragma once

#include <cstdint>
#include <limits>

namespace Tavrik {

// Tolerance of geometric comparisons, in the units of the compared values.
inline constexpr double kGeometryTolerance = 1e-6;

// Halves away from zero: v > 0 gives the integer part of v + 0.5, anything else the integer
// part of v - 0.5. Values beyond the int32 range saturate at its ends and NaN gives 0, so the
// conversion never leaves the range of the result type. Inline: every mapped vertex goes
// through it.
inline std::int32_t RoundHalfAway(double v) noexcept {
    if (v != v) return 0;  // NaN
    // The conversion truncates toward zero, as the rule wants after the half is added.
    const double shifted = v > 0 ? v + 0.5 : v - 0.5;
    // Saturate: converting a double outside the int32 range is undefined behaviour.
    if (shifted >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (shifted <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(shifted);
}

// a < b, or b within a +- kGeometryTolerance.
bool LessOrNear(double a, double b) noexcept;

}  // namespace Tavrik

// The rounding rule on a single-precision value, widened to double first.
std::int32_t RoundToInt(float v) noexcept;

namespace Tavrik {
using ::RoundToInt;
}  // namespace Tavrik
