// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The value of a GPX coordinate text. GPX types "lat" and "lon" as xsd:decimal: an optional sign,
// then digits with at most one decimal point among or around them ("12", "-12.5", "12.", ".5"),
// and XML's blanks (space, tab, carriage return, line feed) only around the whole. Nothing for
// any other text: "12abc", "0x10", "0x1p3", "1e5", "inf", "nan", an empty text. A reader that
// took the number at the start of the text, or a hexadecimal or exponent form, would put the
// point somewhere the file never named; the imports leave such a point out and count it.
std::optional<double> CoordinateDegrees(const std::string& text);

// The point's "lon" and "lat" projected to world coordinates (metres of Mercator on the charts'
// projection, x then y). Nothing when either is no decimal number or lies beyond the charts'
// world: a longitude beyond ±180°, or a latitude beyond ±85.08405905°, where the projection ends
// and would put the point on its edge, hundreds of kilometres from where it lies.
std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point);
