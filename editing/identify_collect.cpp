// The chart window's identify step; see identify_collect.h.
#include "editing/identify_collect.h"

#include "editing/identify_search.h"
#include "editing/object_filter.h"
#include "portrayal/view/render_thread.h"

namespace {

// Runs identify searches with the render thread paused and returns the rectangle searched, in
// integer coordinates. Bounds computed as doubles are clamped before the cast, because converting
// an out-of-range double to an integer is undefined; the negated tests also catch NaN.
std::int32_t Truncated(double value)
{
    if (!(value > INT32_MIN)) return INT32_MIN;
    if (!(value < INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

}  // namespace

Tavrik::IntRect CollectHitsAtPoint(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                                   const Tavrik::IntPoint& point, double tolerance, const std::string& filterText,
                                   std::vector<IdentifyHit>& hits)
{
    // The filter is built before the pause, which keeps the render thread stopped only for the
    // search.
    const ObjectFilterRule filter(filterText);
    Tavrik::WithRenderThreadPaused(
        [&] { SearchObjectsAtPoint(library, cells, point, tolerance, filter.KeepFunction(), hits); });
    // Truncation goes toward zero: x 100 with tolerance 2.5 gives 97 to 102.
    return {Truncated(point.x - tolerance), Truncated(point.y - tolerance), Truncated(point.x + tolerance),
            Truncated(point.y + tolerance)};
}

Tavrik::IntRect CollectHitsInBox(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                                 const Tavrik::IntRect& box, const std::string& filterText,
                                 std::vector<IdentifyHit>& hits)
{
    const ObjectFilterRule filter(filterText);
    Tavrik::WithRenderThreadPaused([&] { SearchObjectsInBox(library, cells, box, filter.KeepFunction(), hits); });
    return box;
}
