// A read-only view of one feature's geometry: the form in which every layer, cell and editor
// hands geometry around without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

class GeometryI;

// Kinds of feature geometry.
inline constexpr std::uint8_t kShapePoints = 1;
inline constexpr std::uint8_t kShapeLines = 2;
inline constexpr std::uint8_t kShapeAreas = 3;

// The view owns nothing: the points and part sizes belong to a GeometryI, a stored blob or
// another caller's array, which must outlive it. A part count of 0 or 1 means one part, and
// the part sizes are read only for two or more parts. Area rings may be open or closed; holes
// are rings like any other (even-odd rule).
struct ShapeRef {
    std::uint8_t kind = 0;
    std::int32_t pointCount = 0;
    std::int32_t partCount = 0;
    const std::int32_t* partSizes = nullptr;
    const IntPoint* points = nullptr;

    // Known kind, points present, at least one point per part of points and two per line or
    // ring, and part sizes adding up to the point count.
    bool IsValid() const noexcept;
    // Smallest rectangle holding all points; four zeros without points.
    IntRect Bounds() const noexcept;
    // Replaces the buffer's content with this shape; false when the buffer holds this very
    // view's points or cannot grow. A single-part shape leaves the buffer with part count 0.
    bool CopyTo(GeometryI& buffer) const;
    // Appends the feature geometry blob (see core/geometry_blob.h) and returns its length; 0
    // and nothing appended without points. Callers store only valid shapes.
    std::size_t Serialize(std::vector<std::uint8_t>& out) const;
    // True when p lies within `tolerance` of the shape: of a point, of a segment of a line, of
    // an edge of a ring, or inside an area.
    bool HitTest(const IntPoint& p, double tolerance) const noexcept;
};

}  // namespace Tavrik
