// Feeds arbitrary bytes to the geometry blob reader, which reads what the feature stores hold
// on disk, and runs the geometry operations over what it accepts. Bytes that are no blob are
// taken as raw geometry (kind, part layout, points) so the operations also meet shapes that
// no writer would produce. Nothing may read outside the points or overflow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/arc_points.h"
#include "core/geometry_blob.h"
#include "core/geometry_buffer.h"
#include "core/label_points.h"
#include "core/offset_polyline.h"
#include "core/point_in_polygon.h"
#include "core/shape_ref.h"

namespace {

using Tavrik::IntPoint;

// Parts of a raw shape: enough to mix single- and multi-part walks.
constexpr std::uint8_t kMaxRawParts = 8;

// Runs the operations that walk a shape's parts and points. Only shapes that pass IsValid go
// to the operations that rely on their part sizes, as every caller does.
void Exercise(const Tavrik::ShapeRef& shape) {
    const Tavrik::IntRect bounds = shape.Bounds();
    const IntPoint probe{bounds.minX, bounds.maxY};
    shape.HitTest(probe, 3.0);
    if (!shape.IsValid()) {
        return;
    }
    std::vector<std::uint8_t> blob;
    shape.Serialize(blob);
    Tavrik::GeometryI copy;
    std::uint8_t kind = 0;
    if (!Tavrik::DecodeGeometryBlob(blob, copy, kind) || copy.PointCount() < shape.pointCount) {
        __builtin_trap();  // a written blob must read back
    }
    const bool multi = shape.partCount >= 2;
    const std::int32_t one[] = {shape.pointCount};
    const std::int32_t* sizes = multi ? shape.partSizes : one;
    const std::int32_t parts = multi ? shape.partCount : 1;
    bounds.IntersectsParts(shape.points, sizes, parts, true);
    bounds.IntersectsPath(shape.points, shape.pointCount, true);
    Tavrik::PointInParts(probe.x + 0.5, probe.y, shape.points, sizes, parts);
    Tavrik::IntRect labelBounds;
    Tavrik::PolygonLabelPoint(shape.points, shape.pointCount, labelBounds);
    Tavrik::MultiPolygonLabelPoint(shape.points, sizes, parts, labelBounds);
    Tavrik::PolylineMidpoint(shape.points, shape.pointCount);
    std::vector<std::int32_t> out;
    std::vector<std::int32_t> runs;
    const std::int32_t distance = shape.points[0].x % 1000;
    Tavrik::OffsetPolyline(shape.points, shape.pointCount, distance, out, runs);
    Tavrik::ArcPoints(shape.points[0].x, shape.points[0].y, shape.points[0].y % 100000, shape.points[0].x, distance,
                      shape.pointCount % 64, out);
}

// Raw geometry: byte 0 kind, byte 1 part count, then one byte per part size, then points.
void ExerciseRaw(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const std::uint8_t parts = data[1] % (kMaxRawParts + 1);
    if (size < 2u + parts) {
        return;
    }
    std::vector<std::int32_t> sizes(data + 2, data + 2 + parts);
    std::vector<IntPoint> points((size - 2 - parts) / sizeof(IntPoint));
    if (!points.empty()) {
        std::memcpy(points.data(), data + 2 + parts, points.size() * sizeof(IntPoint));
    }
    Exercise({data[0], static_cast<std::int32_t>(points.size()), parts, sizes.empty() ? nullptr : sizes.data(),
              points.empty() ? nullptr : points.data()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view needs 4-byte alignment, which a vector's block has.
    const std::vector<std::uint8_t> aligned(data, data + size);
    Tavrik::ShapeRef view;
    if (Tavrik::ViewGeometryBlob(aligned, view)) {
        Exercise(view);
    } else {
        ExerciseRaw(data, size);
    }
    return 0;
}
