// The pointer records that the host hands to view handlers.
#pragma once

#include <cstdint>

#include "ui/toolkit/ui_velocity_tracker.h"

namespace Tavrik {

// One pointer event: position in host pixels, the event code (6 after a left-button-down, 5
// after a left-button-up, 0 before the first button event) and its system-clock time in ms.
struct uiPoint {
    float x = 0;
    float y = 0;
    std::int32_t code = 0;
    std::int64_t time = 0;
};

// Pointer event codes kept in `uiPoint::code`.
inline constexpr std::int32_t kPointerLeftDown = 6;
inline constexpr std::int32_t kPointerLeftUp = 5;

// What a drag handler receives: where the drag started, the point of the previous report, the
// point of this one, and the drag's velocity (valid in the ending call).
struct uiDragData {
    uiPoint start;
    uiPoint previous;
    uiPoint current;
    uiVelocityTracker tracker;
};

// The record of a two-finger gesture. The toolkit recognises none, so it never sends one; the
// type exists for the `OnPinch` member of a view.
struct uiPinchData {
    uiPoint first;
    uiPoint second;
};

}  // namespace Tavrik
