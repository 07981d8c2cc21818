// A marker image drawn on the chart with the middle of its bottom edge on a screen point: the
// notice marker and the locate tool's pin both stand 5 mm high on the point they mark.
#pragma once

#include "core/int_geometry.h"

namespace Tavrik {

class Canvas;
class Image;

inline constexpr float kMarkerHeightMm = 5.0f;

// Draws the whole image `height` pixels high and as wide as its aspect gives, standing on `at`.
void DrawMarkerImage(Canvas& canvas, const Image& image, const IntPoint& at, float height);

}  // namespace Tavrik
