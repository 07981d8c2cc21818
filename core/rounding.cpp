// The shared rounding rule and tolerance comparison.
#include "core/rounding.h"

namespace Tavrik {

bool LessOrNear(double a, double b) noexcept {
    return a < b || (b >= a - kGeometryTolerance && b <= a + kGeometryTolerance);
}

}  // namespace Tavrik

std::int32_t RoundToInt(float v) noexcept {
    return Tavrik::RoundHalfAway(static_cast<double>(v));
}
