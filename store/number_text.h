// Numbers as the stores write and read them in text: always in the classic locale, so that a
// setting written on one machine reads back the same on another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tavrik {

// The leading decimal integer of `text` as atoi reads it (leading blanks skipped, optional sign,
// digits up to the first other character; 0 when there are none), clamped to the int32 range
// instead of overflowing.
std::int32_t LeadingInt32(std::string_view text);

// The same as a formatted stream extraction of an int64 reads it (0 when there is none).
std::int64_t LeadingInt64(std::string_view text);

// The leading decimal number of `text` as atof reads it, "." as the decimal point.
double LeadingDouble(std::string_view text);

// Fixed notation with six digits after the point: 0.85 gives 0.850000.
std::string FormatFixed6(double value);

// The default stream form: six significant digits, exponent form when needed.
std::string FormatDefault(double value);

}  // namespace Tavrik
