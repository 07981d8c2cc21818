// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The text as a finite number in the C locale, blanks around it allowed; nothing when the text
// is empty, holds anything else, or is not finite. A point with such a coordinate is skipped by
// the imports rather than placed at 0.
std::optional<double> ParseCoordinateText(const std::string& text);

// The point's "lat" and "lon" projected to world coordinates (metres of Mercator on the WGS-84
// ellipsoid, x then y) with the charts' projection; nothing when either is no number.
std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point);
