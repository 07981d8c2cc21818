// The steady clock behind the render clock seam.
#include "portrayal/view/render_clock.h"

#include <chrono>

#include "core/steady_clock.h"

namespace Tavrik {
namespace {

// Supplies render time and idle waits through a replaceable pointer, which falls back to the
// steady clock when null is installed.
class SteadyRenderClock final : public RenderClock {
public:
    std::int64_t NowNs() override { return SteadyNowNs(); }
    // Without a predicate a spurious wake ends the wait early; the render loop then simply
    // searches for work again.
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::int64_t ns) override {
        wake.wait_for(lock, std::chrono::nanoseconds(ns));
    }
};

SteadyRenderClock steadyClock;
RenderClock* installedClock = &steadyClock;

}  // namespace

RenderClock& GetRenderClock() noexcept { return *installedClock; }

void SetRenderClock(RenderClock* clock) noexcept { installedClock = clock != nullptr ? clock : &steadyClock; }

}  // namespace Tavrik
