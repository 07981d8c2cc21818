// The length of a measured polyline as the chart window's measuring clicks show it.
#pragma once

#include <string>
#include <vector>

#include "editing/geometry_edit_state.h"

struct Geodesy;
struct MercatorProjection;

namespace Tavrik {

// The sum of the rhumb-line distances, in metres, between consecutive world points; 0 for fewer
// than two.
double RhumbLineLength(const std::vector<WorldPoint>& points, const MercatorProjection& projection,
                       const Geodesy& geodesy);
// "总长：%.3f海里" from 1000 m on, else "总长：%.3f米".
std::string MeasuredLengthText(double metres);
// The label of the leg being measured: "%.1f度,%.1f海里" from 1000 m on, else "%.1f度,%.1f米".
std::u16string MeasureLegText(double course, double metres);

}  // namespace Tavrik
