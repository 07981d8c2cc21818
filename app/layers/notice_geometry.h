// Where a notice stands on the screen, the same for drawing it and for finding it under a tap:
// its outline mapped and thinned as drawn (an area's ring closed), and the points its marker
// stands on (every vertex of a point notice, the middle of a line, the label point of an area).
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"
#include "overlays/overlay_records.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Image;
class PixelTransform;

// The outline of a line or an area notice in `out` (resized to fit): the number of points, or 0
// when fewer than two remain after thinning or the notice is of another kind.
std::int32_t MapNoticeOutline(const AnnounceRecord& notice, const PixelTransform& pixels, std::vector<IntPoint>& out);

// Where the marker of a line or an area stands on its mapped outline.
IntPoint OutlineMarkerPoint(std::uint8_t kind, const IntPoint* outline, std::int32_t count);

// The box of a marker image `height` pixels high, as wide as its aspect gives, standing on `at`.
RectF MarkerBox(const Image& image, const IntPoint& at, float height);

}  // namespace Tavrik
