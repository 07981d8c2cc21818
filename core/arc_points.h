// Points of a circular arc in integer coordinates.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

// Appends to `out` (x and y alternating) the points of the arc around (cx, cy) from `start`
// degrees over `sweep` degrees (clamped to +-360) in `steps` equal steps, counter-clockwise
// in a frame whose y grows upward. A point equal to the last appended one is skipped, and the
// list always gains at least two points.
void ArcPoints(std::int32_t cx, std::int32_t cy, double radius, double start, double sweep,
               std::int32_t steps, std::vector<std::int32_t>& out);

}  // namespace Tavrik
