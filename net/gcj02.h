// The GCJ-02 offset: the published, position-dependent displacement (up to several hundred
// metres) of the coordinate system in which some tile services publish their maps of China,
// and the table of rectangles inside that area where no shift applies.
#pragma once

#include <string_view>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

// Rectangles (degrees) inside the shifted area where positions are not shifted. Filled once at
// start-up from "outofchina.json", before the render thread draws; only read afterwards.
extern std::vector<DoubleRect> g_gcjExclusions;

// The GCJ-02 position of a WGS-84 position in degrees; outside the shifted area, or inside an
// exclusion rectangle (bounds included), the position unchanged.
void WgsToGcj(double latitude, double longitude, double& outLatitude, double& outLongitude);

// Replaces the exclusion table by the rectangles of a JSON object whose "exclude" member is an
// array of [min longitude, min latitude, max longitude, max latitude]. Any malformed element
// leaves the table empty.
void LoadGcjExclusions(std::string_view text);

}  // namespace Tavrik
