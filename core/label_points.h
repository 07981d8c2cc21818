// Where the name of a line or an area is written.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

namespace Tavrik {

// The point halfway along the polyline by length; (0, 0) for no points.
IntPoint PolylineMidpoint(const IntPoint* points, std::int32_t count);

// A label point inside one ring: the rounded centroid when it lies inside, else a point on
// the scan line through the middle of the bounds. `bounds` receives the ring's bounds.
IntPoint PolygonLabelPoint(const IntPoint* ring, std::int32_t count, IntRect& bounds);

// A label point inside an area of several rings, scanned through the middle of its widest
// ring. `bounds` receives that ring's bounds; (0, 0) when a part size is not positive.
IntPoint MultiPolygonLabelPoint(const IntPoint* points, const std::int32_t* partSizes,
                                std::int32_t partCount, IntRect& bounds);

}  // namespace Tavrik
