// Walking one repetition's stretch of a styled polyline.
#include "portrayal/symbols/linestyle_run.h"

#include <cmath>

#include "core/rounding.h"

namespace Tavrik {

LinestyleRun::LinestyleRun()
{
    // Only capacity is set aside; the run stays empty, and PointAt finds nothing until it is
    // filled.
    points.reserve(kReservedPoints);
    segmentLengths.reserve(kReservedSegments);
}

namespace {

// Steps `distance` from `base` in the direction of `from` to `to`, where `length` is the distance
// between those two. From (0, 0) to (30, 40) with length 50, base (3, 4) and distance 10 give (9,
// 12). A negative distance steps backwards.
LinestylePoint Along(const IntPoint& from, const IntPoint& to, double length, const IntPoint& base, double distance,
                     std::int32_t segment)
{
    LinestylePoint result;
    result.found = true;
    result.inside = true;
    result.segment = segment;
    // A zero-length segment has no direction: the point stays on its base.
    const double dx = length != 0 ? (to.x - from.x) / length : 0;
    const double dy = length != 0 ? (to.y - from.y) / length : 0;
    result.x = RoundHalfAway(base.x + dx * distance);
    result.y = RoundHalfAway(base.y + dy * distance);
    return result;
}

}  // namespace

LinestylePoint LinestyleRun::PointAt(double d) const noexcept
{
    // The vector may hold more points than are valid, so the smaller count bounds every index
    // below.
    const std::int32_t count = std::min<std::int32_t>(pointCount, static_cast<std::int32_t>(points.size()));
    if (count <= 0) {
        return {};
    }
    const std::int32_t segments = std::min<std::int32_t>(count - 1, static_cast<std::int32_t>(segmentLengths.size()));
    // Before the first point the line is extended backwards: phase 5 and d 2 give distance -3.
    if (d < phase && count >= 2) {
        // A single segment may be clipped at both ends, so both polyline vertices supply its
        // direction.
        if (count == 2) {
            return Along(firstVertex, lastVertex, lastSegmentLength, points[0], d - phase, 0);
        }
        return Along(firstVertex, points[1], firstSegmentLength, points[0], d - phase, 0);
    }
    // With phase 5 and lengths 10 and 20, d 18 passes the first end at 15 and lies 3 past point 1.
    double running = phase;
    for (std::int32_t i = 0; i < segments; ++i) {
        const double segmentStart = running;
        running += segmentLengths[static_cast<std::size_t>(i)];
        // A hit on a segment's end returns the stored point itself, counted to the next segment
        // and not as inside.
        if (std::fabs(d - running) <= kGeometryTolerance) {
            LinestylePoint result;
            result.found = true;
            result.segment = i + 1;
            result.x = points[static_cast<std::size_t>(i) + 1].x;
            result.y = points[static_cast<std::size_t>(i) + 1].y;
            return result;
        }
        if (d < running) {
            const bool first = i == 0;
            const bool last = i == segments - 1;
            const IntPoint& from = first ? firstVertex : points[static_cast<std::size_t>(i)];
            const IntPoint& to = last ? lastVertex : points[static_cast<std::size_t>(i) + 1];
            // `last` is tested first to match `to`, which matters when one segment is both first
            // and last.
            const double length = last ? lastSegmentLength
                                 : first ? firstSegmentLength
                                         : segmentLengths[static_cast<std::size_t>(i)];
            return Along(from, to, length, points[static_cast<std::size_t>(i)], d - segmentStart, i);
        }
    }
    // Past the end, `found` stays false but the last point's position is still given.
    LinestylePoint result;
    result.segment = count - 1;
    result.x = points[static_cast<std::size_t>(count) - 1].x;
    result.y = points[static_cast<std::size_t>(count) - 1].y;
    return result;
}

}  // namespace Tavrik
