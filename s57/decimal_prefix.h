// The decimal value at the start of a text, read the way the C library's atoi reads it (leading
// white space and one sign allowed, reading stops at the first non-digit, 0 without digits), but
// bounded by the text's length instead of a terminator, and saturated instead of overflowing:
// the exchange formats read here hold such numbers in fixed slices of bytes that are not
// terminated.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tavrik {

int32_t DecimalPrefixValue(std::string_view text) noexcept;

// The same over raw bytes.
inline int32_t DecimalPrefixValue(const uint8_t* bytes, int64_t count) noexcept {
  if (bytes == nullptr || count <= 0) return 0;
  return DecimalPrefixValue(
      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
}

}  // namespace Tavrik
