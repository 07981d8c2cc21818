// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The text read as the C library reads a number in the C locale, whatever the program's locale:
// blanks first are passed over and whatever follows the number is ignored; text that does not
// begin with a number gives 0, and so does "nan", which names none.
double CoordinateDegrees(const std::string& text);

// The point's "lon" and "lat" projected to world coordinates (metres of Mercator on the charts'
// projection, x then y); the projection keeps the longitude within ±180° and the latitude within
// the charts' limit.
std::pair<double, double> PointInWorldMetres(const gpx::WPT& point);
