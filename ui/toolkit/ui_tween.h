// Animated values and the easing curves they follow.
//
// A tween runs a value from `from` to `to` over `duration` seconds along an easing curve, stepped
// by its owner's timer tick, optionally repeating (ping-pong or restart) after a delay. Its owner
// holds it by shared pointer while it animates and drops it when it has stopped or finished.
#pragma once

#include <cstdint>
#include <functional>

namespace Tavrik {

// An easing curve: (t elapsed, b start value, c change, d duration) -> value.
using uiEasing = float (*)(float t, float b, float c, float d);

float uiEaseLinear(float t, float b, float c, float d);
float uiEaseInQuad(float t, float b, float c, float d);
float uiEaseOutQuad(float t, float b, float c, float d);
float uiEaseInOutQuad(float t, float b, float c, float d);
float uiEaseInCubic(float t, float b, float c, float d);
float uiEaseOutCubic(float t, float b, float c, float d);
float uiEaseInOutCubic(float t, float b, float c, float d);
float uiEaseInQuart(float t, float b, float c, float d);
float uiEaseOutQuart(float t, float b, float c, float d);
float uiEaseInOutQuart(float t, float b, float c, float d);
float uiEaseInQuint(float t, float b, float c, float d);
float uiEaseOutQuint(float t, float b, float c, float d);
float uiEaseInOutQuint(float t, float b, float c, float d);
float uiEaseInSine(float t, float b, float c, float d);
float uiEaseOutSine(float t, float b, float c, float d);
float uiEaseInOutSine(float t, float b, float c, float d);
float uiEaseInExpo(float t, float b, float c, float d);
float uiEaseOutExpo(float t, float b, float c, float d);
float uiEaseInOutExpo(float t, float b, float c, float d);
float uiEaseInCirc(float t, float b, float c, float d);
float uiEaseOutCirc(float t, float b, float c, float d);
float uiEaseInOutCirc(float t, float b, float c, float d);
float uiEaseInElastic(float t, float b, float c, float d);
float uiEaseOutElastic(float t, float b, float c, float d);
float uiEaseInOutElastic(float t, float b, float c, float d);
float uiEaseInBack(float t, float b, float c, float d);
float uiEaseOutBack(float t, float b, float c, float d);
float uiEaseInOutBack(float t, float b, float c, float d);
float uiEaseInBounce(float t, float b, float c, float d);
float uiEaseOutBounce(float t, float b, float c, float d);
float uiEaseInOutBounce(float t, float b, float c, float d);

class uiTween {
public:
    enum RepeatMode : std::int32_t { kNoRepeat = 0, kPingPong = 1 };  // any other value restarts

    // Begins the first leg from `from`; the owner sets the values, easing and callbacks first.
    void Start();
    // Advances by `dt` seconds.
    void Step(float dt);
    // Stops and reports the stop once.
    void Stop();
    void OnUpdate(std::function<void(float)> callback) { onUpdate = std::move(callback); }

    // Whether its owner should drop it: stopped, or finished without repetition.
    bool IsOver() const noexcept { return stopped || (repeatMode == kNoRepeat && elapsed >= duration); }

    float from = 0;
    float current = 0;
    float to = 0;
    float duration = 0;  // seconds; not above 0 makes the tween inert
    float elapsed = 0;
    float repeatDelay = 0;
    float waited = 0;
    uiEasing easing = &uiEaseLinear;
    uiEasing reverseEasing = nullptr;
    std::int32_t repeatMode = kNoRepeat;
    bool stopped = true;
    std::function<void(float)> onUpdate;
    std::function<void()> onRepeat;
    std::function<void()> onFinish;
    std::function<void()> onStop;
};

}  // namespace Tavrik
