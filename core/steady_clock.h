// Steady-clock time as int64 nanoseconds, the program's measure of durations.
#pragma once

#include <cstdint>

namespace Tavrik {

// Now on the steady clock, in nanoseconds.
std::int64_t SteadyNowNs() noexcept;

// Milliseconds from the steady-clock time `startNs` to now, truncated toward zero.
std::int64_t ElapsedMs(std::int64_t startNs) noexcept;

}  // namespace Tavrik
