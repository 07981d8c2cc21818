// Drag velocity from the moves of the last half second.
#include "ui/toolkit/ui_velocity_tracker.h"

#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// Deltas this small are rounding noise of the pointer, not movement.
constexpr double kZeroDelta = 0.000001;

// Later phases drop stale samples before adding their own, and phase 2 divides what remains by its
// age. Samples kept together share one sign, since an opposite delta empties the map first.
void TrackAxis(std::map<std::int64_t, float>& samples, float& velocity, float& total, float delta,
               std::uint32_t phase, std::int64_t now)
{
    const bool moved = !(-kZeroDelta <= static_cast<double>(delta) && static_cast<double>(delta) <= kZeroDelta);
    if (phase == 0) {
        if (moved) {
            samples[now] = delta;
            total += delta;
        }
        return;
    }
    if (moved && !samples.empty()) {
        const float oldest = samples.begin()->second;
        if ((delta < 0 && oldest > 0) || (delta > 0 && oldest < 0)) {
            samples.clear();  // a reversal starts the measurement again
        }
    }
    // This also runs on calls without movement, so a pointer held still for 500 ms before release
    // ends with velocity 0.
    while (!samples.empty() && now - samples.begin()->first >= uiVelocityTracker::kWindowMs) {
        samples.erase(samples.begin());
    }
    if (moved) {
        // A second move in the same millisecond replaces the earlier sample, while the total keeps
        // both.
        samples[now] = delta;
        total += delta;
    }
    if (phase == 2) {
        velocity = 0;
        if (!samples.empty()) {
            const std::int64_t span = now - samples.begin()->first;
            // A lone sample from this very millisecond has no span, so the velocity stays 0.
            if (span > 0) {
                float sum = 0;
                for (const auto& [time, sample] : samples) {
                    sum += sample;
                }
                // Deltas of 10 at 0 ms and 20 at 10 ms, released without movement at 20 ms, give
                // 30 / 20 = 1.5.
                velocity = sum / static_cast<float>(span);
            }
        }
    }
}

}  // namespace

void uiVelocityTracker::Clear() noexcept
{
    samplesX.clear();
    samplesY.clear();
    velocityX = velocityY = 0;
    totalX = totalY = 0;
}

void uiVelocityTracker::Track(uiHost& host, std::uint32_t phase)
{
    uiVelocityTracker& tracker = host.drag.tracker;
    const std::int64_t now = UiSteadyNowMs();
    // Velocities and totals outlive the ending call, until the next drag begins.
    if (phase == 0) {
        tracker.Clear();
    }
    const uiDragData& drag = host.drag;
    TrackAxis(tracker.samplesX, tracker.velocityX, tracker.totalX, drag.current.x - drag.previous.x, phase, now);
    TrackAxis(tracker.samplesY, tracker.velocityY, tracker.totalY, drag.current.y - drag.previous.y, phase, now);
}

}  // namespace Tavrik
