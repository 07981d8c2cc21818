// Crossing-number test towards +x. Each edge is oriented by the exact determinant sign, so a
// point on an edge is recognised exactly and reported apart instead of being counted.
#include "core/point_in_polygon.h"

#include <algorithm>

#include "core/exact_sign.h"

namespace Tavrik {
namespace {

enum class EdgeResult { kNone, kCrossing, kBoundary };

// The edge from b to a against the ray from (x, y) towards +x.
EdgeResult TestEdge(double x, double y, const IntPoint& b, const IntPoint& a) noexcept {
    if (a.x < x && b.x < x) {
        return EdgeResult::kNone;
    }
    if (b.x == x && b.y == y) {
        return EdgeResult::kBoundary;
    }
    if (a.y == y && b.y == y) {
        const bool within = std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x);
        return within ? EdgeResult::kBoundary : EdgeResult::kNone;
    }
    if ((a.y > y && b.y <= y) || (b.y > y && a.y <= y)) {
        int s = SignOfDeterminant(a.x - x, a.y - y, b.x - x, b.y - y);
        if (s == 0) {
            return EdgeResult::kBoundary;
        }
        if (b.y < a.y) {
            s = -s;
        }
        return s > 0 ? EdgeResult::kCrossing : EdgeResult::kNone;
    }
    return EdgeResult::kNone;
}

}  // namespace

int RayEdgeTest(double x, double y, const IntPoint& b, const IntPoint& a) noexcept {
    const EdgeResult r = TestEdge(x, y, b, a);
    return r == EdgeResult::kCrossing ? 1 : r == EdgeResult::kBoundary ? -1 : 0;
}

bool PointInPolygon(double x, double y, const IntPoint* ring, std::int32_t count, bool* onBoundary) noexcept {
    if (onBoundary != nullptr) {
        *onBoundary = false;
    }
    if (ring == nullptr || count < 1) {
        return false;
    }
    int crossings = 0;
    const auto visit = [&](const IntPoint& b, const IntPoint& a) {
        const EdgeResult r = TestEdge(x, y, b, a);
        if (r == EdgeResult::kCrossing) {
            ++crossings;
        }
        return r != EdgeResult::kBoundary;
    };
    bool inside = true;
    for (std::int32_t i = 1; i < count && inside; ++i) {
        inside = visit(ring[i - 1], ring[i]);
    }
    if (inside && ring[count - 1] != ring[0]) {
        inside = visit(ring[count - 1], ring[0]);
    }
    if (!inside) {
        if (onBoundary != nullptr) {
            *onBoundary = true;
        }
        return false;
    }
    return (crossings & 1) != 0;
}

bool PointInParts(double x, double y, const IntPoint* points, const std::int32_t* partSizes,
                  std::int32_t partCount) noexcept {
    if (points == nullptr || partSizes == nullptr || partCount < 1) {
        return false;
    }
    if (partCount == 1) {
        return PointInPolygon(x, y, points, partSizes[0]);
    }
    bool inside = false;
    const IntPoint* ring = points;
    for (std::int32_t i = 0; i < partCount; ++i) {
        // A negative size would walk backwards out of the points: it counts as an empty ring.
        const std::int32_t size = std::max(partSizes[i], 0);
        if (PointInPolygon(x, y, ring, size)) {
            inside = !inside;
        }
        ring += size;
    }
    return inside;
}

}  // namespace Tavrik
