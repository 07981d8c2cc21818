// Stepping of tweens.
#include "ui/toolkit/ui_tween.h"

#include <utility>

namespace Tavrik {

void uiTween::Start()
{
    stopped = false;
    elapsed = 0;
    current = from;
    waited = 0;
}

void uiTween::Step(float dt)
{
    if (stopped || !(duration > 0)) {
        return;
    }
    bool finished = false;
    float t = 0;
    if (elapsed >= duration) {
        if (repeatMode == kNoRepeat) {
            return;
        }
        // With a delay of 0.5 and steps of 0.2, two steps only wait and the third restarts the
        // leg. The excess time is dropped, so the new leg begins at elapsed 0.
        if (waited < repeatDelay) {
            waited += dt;
            if (repeatDelay > waited) {
                return;
            }
        }
        if (repeatMode == kPingPong) {
            // The ends are swapped in place, so after an odd number of turns Start begins from the
            // original target. Swapping the easings too lets the next turn restore them.
            std::swap(from, to);
            if (reverseEasing != nullptr) {
                std::swap(easing, reverseEasing);
            }
        }
        stopped = false;
        elapsed = 0;
        current = from;
        waited = 0;
        if (onRepeat) {
            onRepeat();
        }
        t = elapsed;  // the callback may have moved it
    } else {
        elapsed += dt;
        if (elapsed >= duration) {
            // Clamping makes the last update land on the curve's end, and it is reported before
            // the finish callback. With repetition, each leg reports its finish.
            elapsed = duration;
            finished = true;
        }
        t = elapsed;
    }
    current = easing(t, from, to - from, duration);
    if (onUpdate) {
        onUpdate(current);
    }
    if (finished && onFinish) {
        onFinish();
    }
}

void uiTween::Stop()
{
    if (stopped) {
        return;
    }
    stopped = true;
    if (onStop) {
        onStop();
    }
}

}  // namespace Tavrik
