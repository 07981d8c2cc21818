// The two clocks of the toolkit, behind one seam.
//
// Event times, tick intervals, tween steps and the press highlight use the system clock in
// milliseconds since 1970; the double-tap and long-press stopwatches and the drag velocity use
// the steady clock in milliseconds. Every read goes through these two functions, so a test can
// put its own clocks in place with `SetUiClocks` and drive taps, flings and tweens without
// sleeping.
#pragma once

#include <cstdint>

namespace Tavrik {

// A source of both clocks; the toolkit uses the real clocks when none is set.
class UiClocks {
public:
    virtual ~UiClocks() = default;
    virtual std::int64_t SystemMs() = 0;
    virtual std::int64_t SteadyMs() = 0;
};

std::int64_t UiSystemNowMs();
std::int64_t UiSteadyNowMs();

// Makes `clocks` (not owned; null for the real clocks) the source of both readings and returns
// the one that was set. UI thread only, like the rest of the toolkit.
UiClocks* SetUiClocks(UiClocks* clocks) noexcept;

}  // namespace Tavrik
