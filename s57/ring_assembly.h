// Ordering the edges of an area feature into rings: exterior rings from the edges whose USAG is
// not 2, then interior rings from those whose USAG is 2. A chain only joins edges whose oriented
// ends meet; an edge is never turned round to make a ring close.
#pragma once

#include <cstdint>
#include <vector>

#include "s57/topology_geometry.h"

namespace Tavrik {

// Consecutive input positions first, first + 1, ..., first + count - 1.
struct EdgeRun {
  int32_t first = 0;
  int32_t count = 0;
  friend bool operator==(const EdgeRun&, const EdgeRun&) = default;
};

// One ring: its edges' input positions in chain order, as runs.
using EdgeRing = std::vector<EdgeRun>;

// Groups positions in chain order into runs of consecutive positions.
EdgeRing ToRuns(const std::vector<int32_t>& positions);

// Builds the rings of an area from its edges with one ORNT and one USAG byte each; chains of
// two points or fewer are dropped. False when no exterior ring results.
bool AssembleRings(const std::vector<const EdgeGeom*>& edges, const std::vector<uint8_t>& orient,
                   const std::vector<uint8_t>& usage, std::vector<EdgeRing>& rings);

}  // namespace Tavrik
