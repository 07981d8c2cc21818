// The owning buffer of integer geometry from which shape views are made.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

namespace Tavrik {

struct ShapeRef;

// Holds the points of all parts one after the other and, for two or more parts, the number of
// points of each part. The buffer owns both arrays as plain heap blocks (malloc/realloc) so
// that growing keeps the content in place where the allocator can; the destructor frees them.
// Growth never shrinks an array, and a growth that fails leaves the buffer exactly as it was.
// The buffer keeps no kind: its owner pairs it with one when it makes a view.
class GeometryI {
public:
    GeometryI() noexcept = default;
    ~GeometryI();
    GeometryI(const GeometryI&) = delete;
    GeometryI& operator=(const GeometryI&) = delete;
    GeometryI(GeometryI&& other) noexcept;
    GeometryI& operator=(GeometryI&& other) noexcept;

    // Appends one point; a full array grows to room for count + 10 or twice the count, whichever
    // is more. False only when that fails.
    bool AppendPoint(std::int32_t x, std::int32_t y);
    // Appends n points; a short array grows to count + n + 9 or twice the count, whichever is
    // more. False when n is negative, the
    // points are missing for n > 0, or the growth fails.
    bool AppendPoints(const IntPoint* points, std::int32_t n);
    // Appends one part size; a full array grows to parts + 3 or twice the parts, whichever is more.
    bool AddPart(std::int32_t size);
    // Grows the point array to exactly `points` and the part array to exactly `parts` where
    // they are smaller (values of 0 or less leave that array alone). Counts do not change. A
    // failure of the second growth keeps the first.
    bool Reserve(std::int32_t points, std::int32_t parts);

    // Empties the buffer for reuse, keeping its arrays.
    void Clear() noexcept { pointCount_ = 0; partCount_ = 0; }
    // Sets the counts after the caller filled reserved room directly; false (and no change)
    // when a count is negative or beyond its capacity.
    bool SetPointCount(std::int32_t count) noexcept;
    bool SetPartCount(std::int32_t count) noexcept;

    std::int32_t PointCount() const noexcept { return pointCount_; }
    std::int32_t PartCount() const noexcept { return partCount_; }
    std::int32_t PointCapacity() const noexcept { return pointCapacity_; }
    std::int32_t PartCapacity() const noexcept { return partCapacity_; }
    IntPoint* Points() noexcept { return points_; }
    const IntPoint* Points() const noexcept { return points_; }
    std::int32_t* PartSizes() noexcept { return partSizes_; }
    const std::int32_t* PartSizes() const noexcept { return partSizes_; }

    // A view of the content with the given kind (1 points, 2 lines, 3 areas). It refers to
    // this buffer's arrays and is valid until the buffer grows or dies.
    ShapeRef View(std::uint8_t kind) const noexcept;

private:
    bool GrowPoints(std::int32_t capacity) noexcept;
    bool GrowParts(std::int32_t capacity) noexcept;

    std::int32_t pointCount_ = 0;
    std::int32_t partCount_ = 0;
    std::int32_t* partSizes_ = nullptr;
    std::int32_t partCapacity_ = 0;
    IntPoint* points_ = nullptr;
    std::int32_t pointCapacity_ = 0;
};

}  // namespace Tavrik
