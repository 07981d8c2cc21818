// The identify search of the chart window: the chart objects under a click or inside a dragged
// box, as IdentifyHit values for the identify query.
//
// The cells chosen for the view are searched from the topmost down; the first chart cell that
// contributes at least one object ends the walk, so all chart objects of one search come from one
// cell. A click also lists the features of the auxiliary charts it passes on the way down (see
// identify_ode_hits.h); a box does not. Hits carry the class and attribute names of the dictionary in Chinese (an attribute
// without a Chinese name keeps its acronym) and their position in the list as their index.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

namespace Tavrik {
class ChartLibrary;
struct CellEntry;
}  // namespace Tavrik

// Decides whether objects of a class and geometry kind may become hits (the object-class
// filter); an empty filter keeps everything.
using IdentifyClassFilter = std::function<bool(std::int32_t classCode, std::uint8_t kind)>;

// `cells` are the view's entries in draw order (bottom first). The tolerance and rectangle are
// in world centimetres. The hit list is replaced. Runs on the UI thread with the render thread
// paused when it runs, since both read the open cells.
void SearchObjectsAtPoint(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                          const Tavrik::IntPoint& point, double tolerance, const IdentifyClassFilter& keep,
                          std::vector<IdentifyHit>& hits);
void SearchObjectsInBox(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                        const Tavrik::IntRect& box, const IdentifyClassFilter& keep, std::vector<IdentifyHit>& hits);

// The identify tolerance of a click: 1 mm of screen in world centimetres.
double IdentifyToleranceFor(float pixelSizeMm, double pixelsPerMetre) noexcept;
