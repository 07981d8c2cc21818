// Label points of lines and areas. An area's label goes to its centroid when that lies inside;
// otherwise to the middle of the inside stretch, on the line through the centre of the bounds
// across their longer side, that lies nearest to that centre.
#include "core/label_points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/point_in_polygon.h"
#include "core/rounding.h"

namespace Tavrik {
namespace {

// Bounds narrower or lower than this have no room for a scan.
constexpr std::int64_t kMinScanExtent = 2;

double SegmentLength(const IntPoint& a, const IntPoint& b) noexcept {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

std::int64_t Width(const IntRect& r) noexcept {
    return static_cast<std::int64_t>(r.maxX) - r.minX;
}

std::int64_t Height(const IntRect& r) noexcept {
    return static_cast<std::int64_t>(r.maxY) - r.minY;
}

// The scan across the bounds: a vertical line x = centre.x when the bounds are at least as wide
// as tall, else a horizontal line y = centre.y. Crossings are collected from ring edges.
class BoundsScan {
public:
    explicit BoundsScan(const IntRect& bounds) noexcept
        : vertical_(Width(bounds) >= Height(bounds)),
          centre_{static_cast<std::int32_t>(bounds.minX + Width(bounds) / 2),
                  static_cast<std::int32_t>(bounds.minY + Height(bounds) / 2)},
          tooSmall_(Width(bounds) < kMinScanExtent || Height(bounds) < kMinScanExtent) {}

    const IntPoint& Centre() const noexcept { return centre_; }
    bool TooSmall() const noexcept { return tooSmall_; }

    // Adds the crossings of one ring, closed from its last point to its first. Edges parallel to
    // the scan line add nothing: with the half-open rule below, the non-parallel edges that meet
    // such an edge already count the boundary's passage across the line exactly once.
    void AddRing(const IntPoint* ring, std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) {
            AddEdge(ring[i], ring[i + 1 < n ? i + 1 : 0]);
        }
    }

    // The label point, or the centre when fewer than two crossings were found.
    IntPoint Result() {
        if (crossings_.size() < 2) {
            return centre_;
        }
        std::sort(crossings_.begin(), crossings_.end());
        const std::int64_t target = vertical_ ? centre_.y : centre_.x;
        std::int64_t best = 0;
        std::int64_t bestDistance = -1;
        for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
            const std::int64_t middle = (crossings_[k] + crossings_[k + 1]) / 2;
            const std::int64_t distance = std::llabs(middle - target);
            if (bestDistance < 0 || distance < bestDistance) {
                best = middle;
                bestDistance = distance;
            }
        }
        const auto kept = static_cast<std::int32_t>(best);
        return vertical_ ? IntPoint{centre_.x, kept} : IntPoint{kept, centre_.y};
    }

private:
    void AddEdge(IntPoint p, IntPoint q) {
        // Scan coordinate s (along which the line is fixed) and the other coordinate w.
        const auto s = [this](const IntPoint& pt) { return vertical_ ? pt.x : pt.y; };
        const auto w = [this](const IntPoint& pt) { return vertical_ ? pt.y : pt.x; };
        if (s(p) == s(q)) {
            return;
        }
        if (s(p) > s(q)) {
            std::swap(p, q);
        }
        const std::int32_t v = vertical_ ? centre_.x : centre_.y;
        if (!(s(p) <= v && v < s(q))) {
            return;
        }
        const double w1 = w(p);
        const double w2 = w(q);
        const double t = (static_cast<double>(v) - s(p)) / (static_cast<double>(s(q)) - s(p));
        crossings_.push_back(static_cast<std::int64_t>(std::trunc(w1 + (w2 - w1) * t + 0.5)));
    }

    bool vertical_;
    IntPoint centre_;
    bool tooSmall_;
    std::vector<std::int64_t> crossings_;
};

}  // namespace

IntPoint PolylineMidpoint(const IntPoint* points, std::int32_t count) {
    if (points == nullptr || count <= 0) {
        return {};
    }
    if (count == 1) {
        return points[0];
    }
    double total = 0;
    for (std::int32_t j = 0; j + 1 < count; ++j) {
        total += SegmentLength(points[j], points[j + 1]);
    }
    const double half = total * 0.5;
    double walked = 0;
    for (std::int32_t j = 0; j + 1 < count; ++j) {
        const double length = SegmentLength(points[j], points[j + 1]);
        if (walked + length >= half) {
            // Segments shorter than a unit give their start: no interpolation is meaningful.
            if (length < 1) {
                return points[j];
            }
            const double f = (half - walked) / length;
            return {RoundHalfAway(points[j].x + (static_cast<double>(points[j + 1].x) - points[j].x) * f),
                    RoundHalfAway(points[j].y + (static_cast<double>(points[j + 1].y) - points[j].y) * f)};
        }
        walked += length;
    }
    return points[0];
}

IntPoint PolygonLabelPoint(const IntPoint* ring, std::int32_t count, IntRect& bounds) {
    bounds = IntRect{};
    if (ring == nullptr || count <= 0) {
        return {};
    }
    bounds = BoundingRect(ring, count);
    double twiceArea = 0;
    double sx = 0;
    double sy = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const IntPoint& a = ring[i];
        const IntPoint& b = ring[i + 1 < count ? i + 1 : 0];
        const double h = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        twiceArea += h;
        sx += (static_cast<double>(a.x) + b.x) * h;
        sy += (static_cast<double>(a.y) + b.y) * h;
    }
    const double area = twiceArea / 2;
    if (std::fabs(area) <= kGeometryTolerance) {
        return PolylineMidpoint(ring, count);
    }
    const IntPoint centroid{RoundHalfAway(sx / (6 * area)), RoundHalfAway(sy / (6 * area))};
    if (PointInPolygon(centroid.x, centroid.y, ring, count)) {
        return centroid;
    }
    BoundsScan scan(bounds);
    if (scan.TooSmall()) {
        return scan.Centre();
    }
    scan.AddRing(ring, count);
    return scan.Result();
}

IntPoint MultiPolygonLabelPoint(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                                IntRect& bounds) {
    bounds = IntRect{};
    if (points == nullptr || partSizes == nullptr || partCount <= 0) {
        return {};
    }
    const auto extent = [](const IntRect& r) { return std::max(Width(r), Height(r)); };
    const IntPoint* ring = points;
    for (std::int32_t i = 0; i < partCount; ++i) {
        if (partSizes[i] <= 0) {
            return {};
        }
        const IntRect ringBounds = BoundingRect(ring, partSizes[i]);
        if (extent(ringBounds) > extent(bounds)) {
            bounds = ringBounds;
        }
        ring += partSizes[i];
    }
    BoundsScan scan(bounds);
    if (scan.TooSmall()) {
        return scan.Centre();
    }
    ring = points;
    for (std::int32_t i = 0; i < partCount; ++i) {
        scan.AddRing(ring, partSizes[i]);
        ring += partSizes[i];
    }
    return scan.Result();
}

}  // namespace Tavrik
