// Latitudes and longitudes as text: the parser for the forms users type (degrees, minutes and
// seconds; degrees and decimal minutes with a hemisphere letter; decimal degrees) and the two
// display forms. The parser checks no range: the projection takes any value and clamps it to the
// edge of the world, so a caller that projects what the user typed checks it first (IsLongitude,
// and the latitude against the projection's limit).
#pragma once

#include <string>

namespace Tavrik {

// Parses a latitude or longitude in degrees. `*value` is set to 0 first and receives the value
// when the result is true. A leading '-' and a hemisphere letter together are refused.
bool ParseLatLon(const std::u16string& text, double* value);

// Whether degrees name a longitude on the earth: within ±180°.
bool IsLongitude(double degrees);

// Degrees, degree sign, minutes, apostrophe, seconds with one decimal, quotation mark, for
// example 38°33'57.0". A negative value is written as a sign and the magnitude's parts, so the
// text parses back to the same value; seconds and minutes that round to 60 carry over.
std::u16string FormatDms(double degrees);

// Whole degrees, the degree sign of code page 936 (bytes A1 E3), minutes "%06.3f", then E or W.
// The result is 8-bit text in the ANSI code page, not UTF-8.
std::string FormatLonDm(double longitude);

// The same as FormatLonDm with N or S.
std::string FormatLatDm(double latitude);

}  // namespace Tavrik
