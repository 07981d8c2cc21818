// The chart window's identify step without the window: the object-class filter read afresh for
// every query, the search over the view's cells with the render thread paused (it reads the same
// open cells), and the rectangle the identify query then looks for hidden objects in.
#pragma once

#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

namespace Tavrik {
class ChartLibrary;
struct CellEntry;
}  // namespace Tavrik

// Replaces `hits` by the objects within `tolerance` (world centimetres) of `point`; returns the
// query rectangle, the point grown by the tolerance and truncated.
Tavrik::IntRect CollectHitsAtPoint(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                                   const Tavrik::IntPoint& point, double tolerance, const std::string& filterText,
                                   std::vector<IdentifyHit>& hits);
// Replaces `hits` by the objects inside `box`; returns the box.
Tavrik::IntRect CollectHitsInBox(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                                 const Tavrik::IntRect& box, const std::string& filterText,
                                 std::vector<IdentifyHit>& hits);
