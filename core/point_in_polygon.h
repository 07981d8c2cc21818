// Which rings hold a point: ray crossing towards +x with exact orientation, boundary points
// reported apart.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

namespace Tavrik {

// True when (x, y) lies strictly inside the ring (open or closed). A point on an edge or a
// vertex is not inside; `onBoundary`, when given, tells that case apart.
bool PointInPolygon(double x, double y, const IntPoint* ring, std::int32_t count,
                    bool* onBoundary = nullptr) noexcept;

// Even-odd rule over consecutive rings; boundary points of a ring count as outside it.
bool PointInParts(double x, double y, const IntPoint* points, const std::int32_t* partSizes,
                  std::int32_t partCount) noexcept;

}  // namespace Tavrik
