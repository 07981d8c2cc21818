// Rectangle tests against points, polylines and rings. A segment meets the rectangle when it
// passes through its open interior; touching only an edge does not count, but a point on the
// edge is inside, so a polyline that merely touches is still found by its points.
#include <algorithm>
#include <array>

#include "core/int_geometry.h"
#include "core/point_in_polygon.h"

namespace Tavrik {
namespace {

bool SegmentCrosses(const IntRect& r, const IntPoint& a, const IntPoint& b) noexcept {
    // Strict comparisons drop a segment that runs along an edge or stays beyond it.
    if (!(std::max(a.x, b.x) > r.minX && std::min(a.x, b.x) < r.maxX && std::max(a.y, b.y) > r.minY &&
          std::min(a.y, b.y) < r.maxY)) {
        return false;
    }
    // Once its box reaches the interior, an axis-parallel segment must pass through it. Leaving
    // here also keeps the slope below finite and non-zero, as it is both multiplied and divided
    // by.
    if (a.x == b.x || a.y == b.y) {
        return true;
    }
    const double ax = a.x;
    const double ay = a.y;
    const double m = (static_cast<double>(b.y) - ay) / (static_cast<double>(b.x) - ax);
    const auto between = [](double lo, double v, double hi) { return lo < v && v < hi; };
    // These are the places where the endless line through a and b meets the four side lines; the
    // box test above ties the answer to the segment. With a rectangle 0..10 both ways, the segment
    // (-5, 0) to (5, 20) passes the box test but meets x = 0 at y = 10, just the corner, so the
    // result is false.
    return between(r.minY, ay + (r.minX - ax) * m, r.maxY) || between(r.minY, ay + (r.maxX - ax) * m, r.maxY) ||
           between(r.minX, ax + (r.minY - ay) / m, r.maxX) || between(r.minX, ax + (r.maxY - ay) / m, r.maxX);
}

// One run: a point inside, a segment crossing, or (closed) the closing segment crossing.
bool RunIntersects(const IntRect& r, const IntPoint* points, std::int32_t count, bool closed) noexcept {
    // Points go first because they are cheap and because they catch what merely touches an edge,
    // which the crossing test leaves out.
    for (std::int32_t i = 0; i < count; ++i) {
        if (r.Contains(points[i])) {
            return true;
        }
    }
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (SegmentCrosses(r, points[i], points[i + 1])) {
            return true;
        }
    }
    // A ring that repeats its first point at the end is already closed by the loop above.
    return closed && count > 1 && points[count - 1] != points[0] &&
           SegmentCrosses(r, points[count - 1], points[0]);
}

std::array<IntPoint, 4> Corners(const IntRect& r) noexcept {
    return {IntPoint{r.minX, r.minY}, IntPoint{r.maxX, r.minY}, IntPoint{r.maxX, r.maxY},
            IntPoint{r.minX, r.maxY}};
}

// Bounds of a non-empty range of points.
IntRect BoundsOfRange(const IntPoint* begin, const IntPoint* end) noexcept {
    // Starting from the first point instead of zeros keeps the origin out of the bounds.
    IntRect r{begin->x, begin->y, begin->x, begin->y};
    for (const IntPoint* p = begin + 1; p < end; ++p) {
        r.minX = std::min(r.minX, p->x);
        r.minY = std::min(r.minY, p->y);
        r.maxX = std::max(r.maxX, p->x);
        r.maxY = std::max(r.maxY, p->y);
    }
    return r;
}

}  // namespace

bool IntRect::IntersectsPolyline(const IntPoint* points, std::int32_t count) const noexcept {
    return points != nullptr && RunIntersects(*this, points, count, false);
}

bool IntRect::IntersectsPath(const IntPoint* points, std::int32_t count, bool closed) const noexcept {
    if (points == nullptr || count < 1) {
        return false;
    }
    if (RunIntersects(*this, points, count, closed)) {
        return true;
    }
    if (!closed) {
        return false;
    }
    // With no point inside and no edge crossing, the rectangle may still lie wholly within the
    // ring: 4..6 inside a ring around 0..10 is found only by its corners.
    const auto corners = Corners(*this);
    return std::any_of(corners.begin(), corners.end(),
                       [&](const IntPoint& c) { return PointInPolygon(c.x, c.y, points, count); });
}

bool IntRect::IntersectsParts(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                              bool closed) const noexcept {
    if (points == nullptr || partSizes == nullptr || partCount <= 0) {
        return false;
    }
    const IntPoint* run = points;
    for (std::int32_t i = 0; i < partCount; ++i) {
        // A negative size counts as an empty part, so the run never steps backwards. Sizes 4 and 3
        // give runs starting at points 0 and 4.
        const std::int32_t size = std::max(partSizes[i], 0);
        if (RunIntersects(*this, run, size, closed)) {
            return true;
        }
        run += size;
    }
    if (!closed) {
        return false;
    }
    // The corners wait until all parts are walked, because a single ring cannot decide: a
    // rectangle within a hole is inside the outer ring too, and only the even-odd count over both
    // puts it outside.
    const auto corners = Corners(*this);
    return std::any_of(corners.begin(), corners.end(), [&](const IntPoint& c) {
        return PointInParts(c.x, c.y, points, partSizes, partCount);
    });
}

IntRect BoundingRect(const IntPoint* points, std::int32_t count) noexcept {
    // The zeros returned for no points equal the bounds of a single point at the origin, so a
    // caller that must tell them apart checks the count.
    return points == nullptr || count <= 0 ? IntRect{} : BoundsOfRange(points, points + count);
}

IntRect BoundingRect(const std::vector<IntPoint>& points) noexcept {
    return points.empty() ? IntRect{} : BoundsOfRange(points.data(), points.data() + points.size());
}

}  // namespace Tavrik
