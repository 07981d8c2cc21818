// The easing curves of tweens. Single precision throughout, except where the trigonometric and
// power functions run: there the arithmetic around them is double and the result is rounded.
#include <cmath>
#include <numbers>

#include "ui/toolkit/ui_tween.h"

namespace Tavrik {

namespace {

// Computes the value of a tween at time t of a duration d, starting at b and changing by c, so
// each curve gives b at t = 0 and, up to rounding, b + c at t = d. The curves share one signature
// and keep no state. The in-out forms work on h = t / (d / 2), which runs from 0 to 2 and switches
// halves at 1. Nothing clamps t, and d must not be zero because the curves divide by it.
constexpr double kPi = std::numbers::pi;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootInOut = 2.5949094f;  // 1.70158 × 1.525
constexpr float kBounceFactor = 7.5625f;

// The oscillation of the elastic curves at `time` for the period `p`: the amplitude is the change
// itself, so the phase shift is always a quarter period.
double ElasticWave(double time, float p)
{
    // At time 0 the sine is sin(-π/2) = -1, and the elastic curves rely on that sign to meet their
    // undamped end or start.
    const float s = p * 0.25f;
    return std::sin((time - s) * 2 * kPi / p);
}

}  // namespace

float uiEaseLinear(float t, float b, float c, float d)
{
    return c * t / d + b;
}

float uiEaseInQuad(float t, float b, float c, float d)
{
    const float x = t / d;
    return c * x * x + b;
}

float uiEaseOutQuad(float t, float b, float c, float d)
{
    const float x = t / d;
    // The product -x(x - 2) equals 1 - (1 - x)²: halfway, at x = 0.5, it is 0.75, so c = 100 gives
    // b + 75.
    return b - c * x * (x - 2);
}

float uiEaseInOutQuad(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        return c / 2 * h * h + b;
    }
    // At h = 1 the bracket is -1 and gives b + c / 2, where the first half stops; at h = 2 it is
    // -2 and gives b + c.
    return b - c / 2 * ((h - 1) * (h - 3) - 1);
}

float uiEaseInCubic(float t, float b, float c, float d)
{
    const float x = t / d;
    return c * x * x * x + b;
}

float uiEaseOutCubic(float t, float b, float c, float d)
{
    // Time is counted back from the end, so g runs from -1 to 0; halfway g³ + 1 = 0.875.
    const float g = t / d - 1;
    return c * (g * g * g + 1) + b;
}

float uiEaseInOutCubic(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        return c / 2 * h * h * h + b;
    }
    const float g = h - 2;
    return c / 2 * (g * g * g + 2) + b;
}

float uiEaseInQuart(float t, float b, float c, float d)
{
    const float x = t / d;
    return c * x * x * x * x + b;
}

float uiEaseOutQuart(float t, float b, float c, float d)
{
    const float g = t / d - 1;
    // An even power loses the sign of g, so g⁴ falls from 1 to 0 and the change is subtracted,
    // unlike in the cubic and quintic forms.
    return b - c * (g * g * g * g - 1);
}

float uiEaseInOutQuart(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        return c / 2 * h * h * h * h + b;
    }
    const float g = h - 2;
    return b - c / 2 * (g * g * g * g - 2);
}

float uiEaseInQuint(float t, float b, float c, float d)
{
    const float x = t / d;
    return c * x * x * x * x * x + b;
}

float uiEaseOutQuint(float t, float b, float c, float d)
{
    const float g = t / d - 1;
    return c * (g * g * g * g * g + 1) + b;
}

float uiEaseInOutQuint(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        return c / 2 * h * h * h * h * h + b;
    }
    const float g = h - 2;
    return c / 2 * (g * g * g * g * g + 2) + b;
}

float uiEaseInSine(float t, float b, float c, float d)
{
    const double x = t / d;
    return static_cast<float>(c - c * std::cos(x * kPi / 2) + b);
}

float uiEaseOutSine(float t, float b, float c, float d)
{
    const double x = t / d;
    return static_cast<float>(c * std::sin(x * kPi / 2) + b);
}

float uiEaseInOutSine(float t, float b, float c, float d)
{
    // The cosine falls from 1 to -1, so the subtracted term goes from 0 to -c.
    return static_cast<float>(b - c / 2.0 * (std::cos(kPi * t / d) - 1));
}

float uiEaseInExpo(float t, float b, float c, float d)
{
    // The power at t = 0 is 2^-10, about 0.001, not 0; without this exit a change of 1000 would
    // start about 1 away from b.
    if (t == 0) {
        return b;
    }
    const double x = t / d;
    return static_cast<float>(c * std::pow(2.0, 10 * (x - 1)) + b);
}

float uiEaseOutExpo(float t, float b, float c, float d)
{
    // The mirrored case: the formula stops at 1 - 2^-10 of the change, so the end value is
    // returned directly.
    if (t == d) {
        return b + c;
    }
    return static_cast<float>(c * (1 - std::pow(2.0, -10.0 * t / d)) + b);
}

float uiEaseInOutExpo(float t, float b, float c, float d)
{
    if (t == 0) {
        return b;
    }
    if (t == d) {
        return b + c;
    }
    const double h = t / (d / 2);
    if (h < 1) {
        return static_cast<float>(c / 2.0 * std::pow(2.0, 10 * (h - 1)) + b);
    }
    return static_cast<float>(c / 2.0 * (2 - std::pow(2.0, -10 * (h - 1))) + b);
}

float uiEaseInCirc(float t, float b, float c, float d)
{
    // A t beyond d makes the root's argument negative and the result NaN.
    const float x = t / d;
    return b - c * (std::sqrt(1 - x * x) - 1);
}

float uiEaseOutCirc(float t, float b, float c, float d)
{
    const float g = t / d - 1;
    return c * std::sqrt(1 - g * g) + b;
}

float uiEaseInOutCirc(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        return c / 2 * (1 - std::sqrt(1 - h * h)) + b;
    }
    const float g = h - 2;
    return c / 2 * (std::sqrt(1 - g * g) + 1) + b;
}

float uiEaseInElastic(float t, float b, float c, float d)
{
    const float x = t / d;
    if (t == 0 || x == 1) {
        return t == 0 ? b : b + c;
    }
    // g * d is the time left to the end, as a negative number. The swing grows from 2^-10 of c to
    // the whole of c, so values pass outside b and b + c on the way.
    const double g = x - 1;
    return static_cast<float>(b - c * std::pow(2.0, 10 * g) * ElasticWave(g * d, d * 0.3f));
}

float uiEaseOutElastic(float t, float b, float c, float d)
{
    const float x = t / d;
    if (t == 0 || x == 1) {
        return t == 0 ? b : b + c;
    }
    return static_cast<float>(c * std::pow(2.0, -10.0 * x) * ElasticWave(x * static_cast<double>(d), d * 0.3f) + c +
                              b);
}

float uiEaseInOutElastic(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (t == 0) {
        return b;
    }
    if (h == 2) {
        return b + c;
    }
    // Both halves share this wave. It is -1 at g = 0, so each formula gives b + c / 2 there and
    // the halves join.
    const double g = h - 1;
    const double wave = ElasticWave(g * d, d * 0.45000002f);  // the period 0.3 × 1.5 in floats
    if (h < 1) {
        return static_cast<float>(b - 0.5 * c * std::pow(2.0, 10 * g) * wave);
    }
    return static_cast<float>(0.5 * c * std::pow(2.0, -10 * g) * wave + c + b);
}

float uiEaseInBack(float t, float b, float c, float d)
{
    const float x = t / d;
    // The bracket is negative until x is about 0.63, so the value first moves away from the
    // target, by about a tenth of c near x = 0.42.
    return c * x * x * ((kBackOvershoot + 1) * x - kBackOvershoot) + b;
}

float uiEaseOutBack(float t, float b, float c, float d)
{
    const float g = t / d - 1;
    return c * (g * g * ((kBackOvershoot + 1) * g + kBackOvershoot) + 1) + b;
}

float uiEaseInOutBack(float t, float b, float c, float d)
{
    const float h = t / (d / 2);
    if (h < 1) {
        // Each half is scaled by c / 2, and the larger constant makes up for it: the dip is still
        // about a tenth of c.
        return c / 2 * h * h * ((kBackOvershootInOut + 1) * h - kBackOvershootInOut) + b;
    }
    const float g = h - 2;
    return c / 2 * (g * g * ((kBackOvershootInOut + 1) * g + kBackOvershootInOut) + 2) + b;
}

float uiEaseInBounce(float t, float b, float c, float d)
{
    // The out curve run backwards in time and subtracted from c; b is added only once, at the end.
    return c - uiEaseOutBounce(d - t, 0, c, d) + b;
}

float uiEaseOutBounce(float t, float b, float c, float d)
{
    float x = t / d;
    // Four parabolas with the same factor. The first reaches 7.5625 / 2.75² = 1, the whole change,
    // at this bound.
    if (x < 1 / 2.75f) {
        return c * (kBounceFactor * x * x) + b;
    }
    if (x < 2 / 2.75f) {
        // Moving x to the middle of the arc makes it symmetric: at either end 7.5625 × (0.5 /
        // 2.75)² + 0.75 = 1, so neighbouring arcs meet at b + c.
        x -= 1.5f / 2.75f;
        return c * (kBounceFactor * x * x + 0.75f) + b;
    }
    if (x < 2.5f / 2.75f) {
        x -= 2.25f / 2.75f;
        return c * (kBounceFactor * x * x + 0.9375f) + b;
    }
    x -= 2.625f / 2.75f;
    return c * (kBounceFactor * x * x + 0.984375f) + b;
}

float uiEaseInOutBounce(float t, float b, float c, float d)
{
    // Each half plays a whole bounce at double speed and half height; it passes 0 as the start so
    // that b is not halved too.
    if (t < d * 0.5f) {
        return uiEaseInBounce(t * 2, 0, c, d) * 0.5f + b;
    }
    return uiEaseOutBounce(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}

}  // namespace Tavrik
