// Checked reading of one little-endian int32 from a byte buffer held in memory.
#pragma once

#include <cstdint>

namespace Tavrik {

// Reads the int32 at `position` and advances it by 4; false, with both left untouched, when
// fewer than 4 bytes remain before `length` (or the buffer is null or the position negative).
bool ReadInt32At(const std::uint8_t* bytes, std::int32_t& position, std::int32_t length,
                 std::int32_t& value) noexcept;

}  // namespace Tavrik
