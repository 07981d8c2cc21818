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

// One edge, from b to a as PointInPolygon walks a ring, against the ray from (x, y) towards +x:
// 1 when it crosses the ray, -1 when the point lies on the edge, else 0. Only an edge whose
// height range holds y can give anything but 0.
int RayEdgeTest(double x, double y, const IntPoint& b, const IntPoint& a) noexcept;

// Even-odd rule over consecutive rings; boundary points of a ring count as outside it.
bool PointInParts(double x, double y, const IntPoint* points, const std::int32_t* partSizes,
                  std::int32_t partCount) noexcept;

}  // namespace Tavrik
