// The one source of time of the render thread and the redraw bracket: the steady clock, and the
// idle wait of the render loop measured on it. Tests install a clock of their own to drive both
// without sleeping.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Tavrik {

class RenderClock {
public:
    virtual ~RenderClock() = default;
    // Now, in nanoseconds.
    virtual std::int64_t NowNs() = 0;
    // Waits on `wake` (with `lock` held on entry and exit) until it is signalled or `ns` have
    // passed; may return early, as condition waits do.
    virtual void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::int64_t ns) = 0;
};

// The clock in use: the steady clock unless a test installed another.
RenderClock& GetRenderClock() noexcept;
// Installs `clock` (not owned; null restores the steady clock). Only while no render thread runs.
void SetRenderClock(RenderClock* clock) noexcept;

}  // namespace Tavrik
