// World metres to fixed hundredths of a metre.
#include "portrayal/view/world_coordinates.h"

#include <cmath>

#include "core/rounding.h"

namespace Tavrik {

std::int32_t WorldToFixed(double metres) noexcept {
    const double scaled = metres * kFixedUnitsPerMetre;
    if (std::isnan(scaled)) {
        return 0;
    }
    // Clamped here rather than by the rounding so that the negative limit stays symmetric.
    if (scaled >= kFixedCoordinateLimit) {
        return kFixedCoordinateLimit;
    }
    if (scaled <= -kFixedCoordinateLimit) {
        return -kFixedCoordinateLimit;
    }
    return RoundHalfAway(scaled);
}

IntPoint WorldToFixed(double x, double y) noexcept { return {WorldToFixed(x), WorldToFixed(y)}; }

}  // namespace Tavrik
