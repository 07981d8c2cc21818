// Integer points and rectangles: the coordinates of all stored feature geometry. In the world
// frame (Mercator on the WGS-84 ellipsoid) a unit is one centimetre; on screen it is one pixel.
// Both bounds of a rectangle belong to it.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const IntPoint&, const IntPoint&) = default;

    // Euclidean distance from this point to the segment a-b; ends within the geometry
    // tolerance of the projection parameter count as the nearest point.
    double DistanceToSegment(const IntPoint& a, const IntPoint& b) const noexcept;

    // Intersection of the segment from this point to p2 with the segment q1-q2: 0 none, 1 one
    // common point, 2 a common stretch of collinear segments. `proper`, when given, is set
    // when the segments cross strictly inside both.
    int SegmentIntersection(const IntPoint& p2, const IntPoint& q1, const IntPoint& q2,
                            bool* proper = nullptr) const noexcept;
};

struct IntRect {
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;

    friend bool operator==(const IntRect&, const IntRect&) = default;

    bool Contains(const IntPoint& p) const noexcept {
        return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
    }

    // True when the two rectangles share a non-empty interior: rectangles that only touch do
    // not overlap. The test of cell index boxes and line or area entries against a view.
    constexpr bool Overlaps(const IntRect& other) const noexcept {
        return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
    }

    // True when a point of the run lies inside or one of its segments crosses the rectangle.
    bool IntersectsPolyline(const IntPoint* points, std::int32_t count) const noexcept;
    // As IntersectsPolyline; a closed run also counts its closing segment and a rectangle
    // corner inside the ring.
    bool IntersectsPath(const IntPoint* points, std::int32_t count, bool closed) const noexcept;
    // As IntersectsPath over each part in turn; a closed shape tests the corners against all
    // rings together by the even-odd rule.
    bool IntersectsParts(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                         bool closed) const noexcept;
};

// A rectangle in degrees (the exclusion areas of the web-map offset).
struct DoubleRect {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// Smallest rectangle holding all the points; four zeros for none.
IntRect BoundingRect(const std::vector<IntPoint>& points) noexcept;
IntRect BoundingRect(const IntPoint* points, std::int32_t count) noexcept;

}  // namespace Tavrik
