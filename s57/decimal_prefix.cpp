// Bounded, saturating atoi.
#include "s57/decimal_prefix.h"

#include <limits>

namespace Tavrik {

// Skips white space, takes one sign, then gathers digits in 64 bits, holding the value at one past
// the int32 maximum however many digits follow. The sign is applied last.
int32_t DecimalPrefixValue(std::string_view text) noexcept {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit + 1) value = kLimit + 1;  // keeps the sum bounded; saturated below
  }
  // For "-2147483648" the value is kLimit + 1, whose negative is exactly the int32 minimum.
  if (negative) return value > kLimit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-value);
  return value > kLimit ? static_cast<int32_t>(kLimit) : static_cast<int32_t>(value);
}

}  // namespace Tavrik
