// Degrees read from the "lat" and "lon" values of GPX points.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gpx {
class WPT;
}

// The value of a GPX coordinate text: a number the C library's conversion reads whole, in decimal
// or exponent form ("12", "-12.5", "12.", ".5", "1e1", "1.5E-05"), with XML's blanks (space, tab,
// carriage return, line feed) only around the whole. GPX types "lat" and "lon" as xsd:decimal,
// which has no exponent, yet the exponent form names one number as plainly, and a writer that
// prints the general form of a number writes it near zero. Nothing for any other text: "12abc",
// "0x10", "0x1p3", "inf", "nan", an empty text. A reader that took the number at the start of the
// text, or a hexadecimal form, would put the point somewhere the file never named; the imports
// leave such a point out and count it.
std::optional<double> CoordinateDegrees(const std::string& text);

// The point's "lon" and "lat" projected to world coordinates (metres of Mercator on the charts'
// projection, x then y). Nothing when either is no number or lies beyond the charts' world: a
// longitude beyond ±180°, or a latitude beyond ±85.08405905°, where the projection ends and would
// put the point on its edge, hundreds of kilometres from where it lies.
std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point);
