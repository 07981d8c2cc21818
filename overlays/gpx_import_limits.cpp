// The size checks the GPX imports share.
#include "overlays/gpx_import_limits.h"

#include "overlays/gpx/elements.h"

// Checks a batch of points against the room left beside those already held, then each point's
// "desc" length.
bool PointsFitTheLimits(const std::vector<gpx::WPT*>& points, std::size_t held)
{
    // Testing held first keeps the subtraction from wrapping; 49,990 held leaves room for 10.
    if (held > kMaxRoutePoints || points.size() > kMaxRoutePoints - held) return false;
    for (const gpx::WPT* point : points)
        if (point->desc.Value().size() > kMaxGpxTextBytes) return false;
    return true;
}
