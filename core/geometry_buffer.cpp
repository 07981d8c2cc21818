// Growth of the owning geometry buffer. The growth steps are part of its contract: callers
// fill reserved room directly and rely on the capacities that the steps give.
#include "core/geometry_buffer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "core/shape_ref.h"

namespace Tavrik {
namespace {

// Extra room a full point array gains on AppendPoint: most features hold a handful of points.
constexpr std::int32_t kPointStep = 10;
// Extra room beyond the need on AppendPoints.
constexpr std::int32_t kPointsSlack = 9;
// Extra room a full part array gains on AddPart: most features have one or a few parts.
constexpr std::int32_t kPartStep = 3;

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// a + b when it stays within int32, else -1 (no count may exceed int32).
std::int32_t CheckedSum(std::int32_t a, std::int32_t b) noexcept {
    return a > kMaxCount - b ? -1 : a + b;
}

// realloc that keeps the old block on failure; false when the allocation fails.
template <typename T>
bool Regrow(T*& block, std::int32_t& capacity, std::int32_t wanted) noexcept {
    void* grown = std::realloc(block, static_cast<std::size_t>(wanted) * sizeof(T));
    if (grown == nullptr) {
        return false;
    }
    block = static_cast<T*>(grown);
    capacity = wanted;
    return true;
}

// The capacity an array of `count` entries grows to when it needs `needed`: at least `step`
// beyond the need, and at least twice the count, so that filling a long array one entry at a
// time copies it a logarithmic number of times, not once every few entries.
std::int32_t GrownCapacity(std::int32_t count, std::int32_t needed, std::int32_t step) noexcept {
    const std::int32_t stepped = CheckedSum(needed, step);
    const std::int32_t doubled = CheckedSum(count, count);
    if (stepped < 0) {
        return -1;
    }
    return doubled > stepped ? doubled : stepped;
}

}  // namespace

GeometryI::~GeometryI() {
    std::free(partSizes_);
    std::free(points_);
}

GeometryI::GeometryI(GeometryI&& other) noexcept
    : pointCount_(std::exchange(other.pointCount_, 0)),
      partCount_(std::exchange(other.partCount_, 0)),
      partSizes_(std::exchange(other.partSizes_, nullptr)),
      partCapacity_(std::exchange(other.partCapacity_, 0)),
      points_(std::exchange(other.points_, nullptr)),
      pointCapacity_(std::exchange(other.pointCapacity_, 0)) {}

GeometryI& GeometryI::operator=(GeometryI&& other) noexcept {
    if (this != &other) {
        GeometryI moved(std::move(other));
        std::swap(pointCount_, moved.pointCount_);
        std::swap(partCount_, moved.partCount_);
        std::swap(partSizes_, moved.partSizes_);
        std::swap(partCapacity_, moved.partCapacity_);
        std::swap(points_, moved.points_);
        std::swap(pointCapacity_, moved.pointCapacity_);
    }
    return *this;
}

bool GeometryI::GrowPoints(std::int32_t capacity) noexcept {
    return capacity >= 0 && Regrow(points_, pointCapacity_, capacity);
}

bool GeometryI::GrowParts(std::int32_t capacity) noexcept {
    return capacity >= 0 && Regrow(partSizes_, partCapacity_, capacity);
}

bool GeometryI::AppendPoint(std::int32_t x, std::int32_t y) {
    const std::int32_t needed = CheckedSum(pointCount_, 1);
    if (needed < 0) {
        return false;
    }
    if (pointCapacity_ < needed && !GrowPoints(GrownCapacity(pointCount_, pointCount_, kPointStep))) {
        return false;
    }
    points_[pointCount_++] = IntPoint{x, y};
    return true;
}

bool GeometryI::AppendPoints(const IntPoint* points, std::int32_t n) {
    if (n < 0 || (n > 0 && points == nullptr)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    const std::int32_t needed = CheckedSum(pointCount_, n);
    if (needed < 0) {
        return false;
    }
    // The source may be this buffer's own points, which a growth moves.
    const std::less<const IntPoint*> before;
    const bool own = points_ != nullptr && !before(points, points_) && before(points, points_ + pointCount_);
    const std::ptrdiff_t ownOffset = own ? points - points_ : 0;
    if (pointCapacity_ < needed && !GrowPoints(GrownCapacity(pointCount_, needed, kPointsSlack))) {
        return false;
    }
    const IntPoint* source = own ? points_ + ownOffset : points;
    std::memmove(points_ + pointCount_, source, static_cast<std::size_t>(n) * sizeof(IntPoint));
    pointCount_ = needed;
    return true;
}

bool GeometryI::AddPart(std::int32_t size) {
    const std::int32_t needed = CheckedSum(partCount_, 1);
    if (needed < 0) {
        return false;
    }
    if (partCapacity_ < needed && !GrowParts(GrownCapacity(partCount_, partCount_, kPartStep))) {
        return false;
    }
    partSizes_[partCount_++] = size;
    return true;
}

bool GeometryI::Reserve(std::int32_t points, std::int32_t parts) {
    if (points > 0 && pointCapacity_ < points && !GrowPoints(points)) {
        return false;
    }
    return parts <= 0 || partCapacity_ >= parts || GrowParts(parts);
}

bool GeometryI::SetPointCount(std::int32_t count) noexcept {
    if (count < 0 || count > pointCapacity_) {
        return false;
    }
    pointCount_ = count;
    return true;
}

bool GeometryI::SetPartCount(std::int32_t count) noexcept {
    if (count < 0 || count > partCapacity_) {
        return false;
    }
    partCount_ = count;
    return true;
}

ShapeRef GeometryI::View(std::uint8_t kind) const noexcept {
    return ShapeRef{kind, pointCount_, partCount_, partSizes_, points_};
}

}  // namespace Tavrik
