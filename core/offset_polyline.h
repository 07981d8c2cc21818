// Polylines parallel to another at a fixed distance: the base line of a line style drawn
// beside a feature's line. In a frame whose y grows downward a positive distance lies to the
// left of the direction of travel.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

// The point a moved sideways by d from the direction a->b.
void OffsetPoint(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t d,
                 std::int32_t& outX, std::int32_t& outY);

// The offset vertex at the corner prev -> vertex -> next: 1 with the join point in `a`, or 2
// with the line broken between `a` and `b` (inner corners whose offset segments miss each
// other, and bevels at sharp outer corners).
std::int32_t OffsetJoin(const IntPoint& prev, const IntPoint& vertex, const IntPoint& next, std::int32_t d,
                        IntPoint& a, IntPoint& b);

// The polyline moved sideways by d, repeated points skipped. `out` receives x and y
// alternating; `runs` stays empty for one connected run, else it lists the point counts of
// the runs in order. Returns the number of output points; 0 for fewer than two distinct
// points; d = 0 copies the input.
std::int32_t OffsetPolyline(const IntPoint* points, std::int32_t count, std::int32_t d,
                            std::vector<std::int32_t>& out, std::vector<std::int32_t>& runs);

}  // namespace Tavrik
