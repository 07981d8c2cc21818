// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The text as a GPX coordinate, a decimal number (an optional sign, digits with at most one
// decimal point, blanks around it allowed); nothing for any other text, also for the forms the C
// library would read besides (exponents, hexadecimal, "inf", "nan"), so "0x10" is not 16 degrees.
// A point with such a coordinate is skipped by the imports rather than placed anywhere.
std::optional<double> ParseCoordinateText(const std::string& text);

// What the imports found in a point's "lat" and "lon".
enum class PointCoordinates {
    kValid,
    kNotNumbers,  // either is no number
    // A latitude beyond ±90° or a longitude beyond ±180°: no place on the earth, which the
    // projection would otherwise clamp to the edge of the world without a word.
    kOutOfRange,
};

// The point's "lat" and "lon" checked and, when valid, projected to world coordinates (metres of
// Mercator on the WGS-84 ellipsoid, x then y) with the charts' projection.
PointCoordinates PointInWorldMetres(const gpx::WPT& point, std::pair<double, double>& world);
