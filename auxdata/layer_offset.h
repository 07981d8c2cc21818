// The overall offset of an auxiliary chart: every stored point moves by an easting in
// Web-Mercator metres and by a northing in metres on the ground at the point's latitude.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

struct MercatorProjection;

namespace Tavrik {

// The stored point (int32 centimetres) moved by `offsetX` metres of easting, unscaled, and
// `offsetY` metres northward on the ground, scaled to Mercator metres at the unmoved point's
// latitude in `projection`. Results are rounded half away from zero and clamped to the int32
// range.
IntPoint OffsetStoredPoint(IntPoint point, double offsetX, double offsetY, const MercatorProjection& projection);

}  // namespace Tavrik
