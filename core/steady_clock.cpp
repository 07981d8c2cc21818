// The steady clock stands in for the performance counter of the original design.
#include "core/steady_clock.h"

#include <chrono>

namespace Tavrik {
namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

}  // namespace

std::int64_t SteadyNowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t ElapsedMs(std::int64_t startNs) noexcept { return (SteadyNowNs() - startNs) / kNanosecondsPerMillisecond; }

}  // namespace Tavrik
