// The shared rounding rule and tolerance comparison.
#include "core/rounding.h"

#include <cmath>
#include <limits>

namespace Tavrik {

std::int32_t RoundHalfAway(double v) noexcept {
    if (std::isnan(v)) {
        return 0;
    }
    const double shifted = std::trunc(v > 0 ? v + 0.5 : v - 0.5);
    // Saturate: converting a double outside the int32 range is undefined behaviour.
    if (shifted >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (shifted <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(shifted);
}

bool LessOrNear(double a, double b) noexcept {
    return a < b || (b >= a - kGeometryTolerance && b <= a + kGeometryTolerance);
}

}  // namespace Tavrik

std::int32_t RoundToInt(float v) noexcept {
    return Tavrik::RoundHalfAway(static_cast<double>(v));
}
