// Validity, bounds, copying and hit tests of a shape view.
#include "core/shape_ref.h"

#include <cmath>
#include <cstring>

#include "core/geometry_buffer.h"
#include "core/point_in_polygon.h"

namespace Tavrik {
namespace {

// Calls visit(a, b) for every segment of the shape's runs (each part, or all points as one run
// for fewer than two parts), adding each run's closing segment when `closeRings` is set and
// the run is open. Stops at the first visit that returns true.
template <typename Visit>
bool AnySegment(const ShapeRef& shape, bool closeRings, Visit visit) {
    const auto run = [&](const IntPoint* p, std::int32_t n) {
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            if (visit(p[i], p[i + 1])) {
                return true;
            }
        }
        return closeRings && n > 1 && p[n - 1] != p[0] && visit(p[n - 1], p[0]);
    };
    if (shape.partCount < 2) {
        return run(shape.points, shape.pointCount);
    }
    const IntPoint* p = shape.points;
    for (std::int32_t i = 0; i < shape.partCount; ++i) {
        if (run(p, shape.partSizes[i])) {
            return true;
        }
        p += shape.partSizes[i];
    }
    return false;
}

}  // namespace

bool ShapeRef::IsValid() const noexcept {
    if (kind < kShapePoints || kind > kShapeAreas || points == nullptr || pointCount <= 0) {
        return false;
    }
    const std::int32_t minPerPart = kind == kShapePoints ? 1 : 2;
    if (partCount <= 0) {
        return kind == kShapePoints || pointCount > 1;
    }
    if (partSizes == nullptr) {
        return false;
    }
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < partCount; ++i) {
        if (partSizes[i] < minPerPart) {
            return false;
        }
        total += partSizes[i];
    }
    return total == pointCount;
}

IntRect ShapeRef::Bounds() const noexcept {
    return BoundingRect(points, pointCount);
}

bool ShapeRef::CopyTo(GeometryI& buffer) const {
    if (points != nullptr && buffer.Points() == points) {
        return false;
    }
    const bool multiPart = partCount >= 2 && partSizes != nullptr;
    buffer.Clear();
    if (!buffer.Reserve(pointCount, multiPart ? partCount : 0)) {
        return false;
    }
    if (points != nullptr && pointCount > 0) {
        // memmove: the view may show a later stretch of this buffer's own points.
        std::memmove(buffer.Points(), points, static_cast<std::size_t>(pointCount) * sizeof(IntPoint));
        buffer.SetPointCount(pointCount);
    }
    if (multiPart) {
        std::memmove(buffer.PartSizes(), partSizes, static_cast<std::size_t>(partCount) * sizeof(std::int32_t));
        buffer.SetPartCount(partCount);
    }
    return true;
}

bool ShapeRef::HitTest(const IntPoint& p, double tolerance) const noexcept {
    if (!IsValid()) {
        return false;
    }
    if (kind == kShapePoints) {
        const double limit = tolerance * tolerance;
        for (std::int32_t i = 0; i < pointCount; ++i) {
            const double dx = static_cast<double>(points[i].x) - p.x;
            const double dy = static_cast<double>(points[i].y) - p.y;
            if (dx * dx + dy * dy <= limit) {
                return true;
            }
        }
        return false;
    }
    const bool areas = kind == kShapeAreas;
    const bool nearEdge = AnySegment(*this, areas, [&](const IntPoint& a, const IntPoint& b) {
        return p.DistanceToSegment(a, b) <= tolerance;
    });
    if (nearEdge || !areas) {
        return nearEdge;
    }
    return partCount < 2 ? PointInPolygon(p.x, p.y, points, pointCount)
                         : PointInParts(p.x, p.y, points, partSizes, partCount);
}

}  // namespace Tavrik
