/*
 * Moves one stored point by converting it to metres, adding the offsets and converting back to
 * fixed units.
 */
#include "auxdata/layer_offset.h"

#include <algorithm>
#include <limits>

#include "core/mercator_projection.h"
#include "portrayal/view/world_coordinates.h"

namespace Tavrik {

IntPoint OffsetStoredPoint(IntPoint point, double offsetX, double offsetY, const MercatorProjection& projection)
{
    const double x = point.x / kFixedUnitsPerMetre;
    const double y = point.y / kFixedUnitsPerMetre;
    std::int64_t moved = WorldToFixed(y);
    if (offsetY != 0.0) {
        double longitude = 0.0;
        double latitude = 0.0;
        projection.Inverse(x, y, longitude, latitude);
        // Mercator stretches lengths by the equator's radius over that of the parallel. On a
        // sphere at latitude 60 the parallel's radius is half of `a`, so 10 metres on the ground
        // become 20 here.
        moved += WorldToFixed(offsetY * projection.a / projection.ParallelRadius(latitude));
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    // The northing is summed in 64 bits, so it is clamped before it is narrowed and cannot wrap.
    return {WorldToFixed(x + offsetX), static_cast<std::int32_t>(std::clamp(moved, -kLimit, kLimit))};
}

}  // namespace Tavrik
