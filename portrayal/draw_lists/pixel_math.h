// Conversions of the pixel arithmetic that keep every result inside int32, so that geometry from
// far outside the view never makes a conversion undefined.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Tavrik {

inline std::int32_t SaturateInt32(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Truncation toward zero; values beyond int32 (and NaN, to the low end) saturate. The bounds are
// the largest floats inside the range.
inline std::int32_t TruncateInt32(float v) noexcept {
    if (!(v > -2147483520.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v >= 2147483520.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace Tavrik
