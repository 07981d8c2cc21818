// Numbers inside the strings of the symbol JSON form ("pivot", "at", "pen", "brush", "path").
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

// Reads an optional sign and the digits that follow, up to the first other character (0 when
// there are none), and cuts the value to the width of T as a cast does. The text has already
// been trimmed.
std::int64_t ParseDecimalText(const std::string& text) noexcept;

template <typename T>
T ParseNumberText(const std::string& text) noexcept
{
    return static_cast<T>(ParseDecimalText(text));
}

// "x,y": false unless the text splits at "," into exactly two pieces.
bool ParsePointText(const std::string& text, std::int16_t& x, std::int16_t& y);
std::string PointText(std::int16_t x, std::int16_t y);

}  // namespace Tavrik
