// Points of a circular arc, rounded to integers and without repeats.
#include "core/arc_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/rounding.h"

namespace Tavrik {
namespace {

// An arc never turns more than a full circle either way.
constexpr double kMaxSweep = 360.0;

}  // namespace

void ArcPoints(std::int32_t cx, std::int32_t cy, double radius, double start, double sweep, std::int32_t steps,
               std::vector<std::int32_t>& out) {
    sweep = std::clamp(sweep, -kMaxSweep, kMaxSweep);
    const std::int32_t count = std::max(steps, 0);
    const double step = count > 0 ? sweep / count : 0.0;
    constexpr double kRadians = std::numbers::pi / 180.0;
    double theta = start;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool appendedMore = false;
    for (std::int32_t i = 0; i <= count; ++i) {
        if (i > 0) {
            theta += step;
        }
        x = static_cast<std::int32_t>(static_cast<std::int64_t>(cx) + RoundHalfAway(std::cos(theta * kRadians) * radius));
        y = static_cast<std::int32_t>(static_cast<std::int64_t>(cy) + RoundHalfAway(std::sin(theta * kRadians) * radius));
        if (i == 0 || x != lastX || y != lastY) {
            out.push_back(x);
            out.push_back(y);
            appendedMore = appendedMore || i > 0;
            lastX = x;
            lastY = y;
        }
    }
    // Callers draw the result as a polyline, which needs two points.
    if (!appendedMore) {
        out.push_back(x);
        out.push_back(y);
    }
}

}  // namespace Tavrik
