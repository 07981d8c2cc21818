// One world value (Web-Mercator metres) in the fixed-point form of stored geometry: int32
// hundredths of a metre. The point form, Tavrik::WorldToFixed(x, y), lives with the view
// transform in core; this is its one-coordinate face for readers that convert values singly.
#pragma once

#include <cstdint>

namespace Tavrik {

// Rounded half away from zero and clamped to ±2147483647; a NaN gives 0.
std::int32_t WorldToFixed(double metres) noexcept;

}  // namespace Tavrik
