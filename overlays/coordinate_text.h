// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The text read as the C library reads a number in the C locale, whatever the program's locale:
// blanks first are passed over and whatever follows the number is ignored. Nothing for text that
// does not begin with a number, and for "nan", which names none.
std::optional<double> CoordinateDegrees(const std::string& text);

// The point's "lon" and "lat" projected to world coordinates (metres of Mercator on the charts'
// projection, x then y); the projection keeps the latitude within the charts' limit. Nothing when
// either is no number or lies beyond ±90° or ±180°: such a point has no place on the earth, and
// the projection would put it at the edge of the world, or at 0°, without a word.
std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point);
