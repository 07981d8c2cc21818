// The velocity of a drag, measured from its last half second of moves.
//
// The host keeps one tracker in its drag data for the drag in progress and calls `Track` before
// each `OnDrag` it sends. Deltas are kept per steady-clock millisecond; a move against the
// direction of the oldest kept sample starts the measurement again, so a fling is measured from
// the last reversal. The velocities are valid after the ending call (phase 2).
#pragma once

#include <cstdint>
#include <map>

namespace Tavrik {

class uiHost;

class uiVelocityTracker {
public:
    // Phase 0 when a drag begins, 1 on each move, 2 when it ends; reads the previous and the
    // current point of the host's drag data.
    static void Track(uiHost& host, std::uint32_t phase);

    // Back to no samples, no velocity and no totals.
    void Clear() noexcept;

    std::map<std::int64_t, float> samplesX;  // steady ms -> pixel delta
    std::map<std::int64_t, float> samplesY;
    float velocityX = 0;  // pixels per millisecond
    float velocityY = 0;
    float totalX = 0;  // pixels, every non-zero delta since the drag began
    float totalY = 0;

    // Milliseconds of history a fling velocity is measured over.
    static constexpr std::int64_t kWindowMs = 500;
};

}  // namespace Tavrik
