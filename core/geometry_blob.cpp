// Writing and reading the feature geometry blob. Points are copied as they lie in memory, so
// the blob's little-endian layout is the native one; the static assertions keep it so.
#include "core/geometry_blob.h"

#include <bit>
#include <cstring>
#include <limits>

#include "core/geometry_buffer.h"

namespace Tavrik {

static_assert(std::endian::native == std::endian::little, "the geometry blob is stored little-endian");
static_assert(sizeof(IntPoint) == 2 * sizeof(std::int32_t), "a stored point is two int32");

namespace {

// Stored areas have rings of at least three points, the first repeated at the end.
constexpr std::int32_t kMinStoredRing = 3;

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

void PutInt32(std::uint8_t*& at, std::int32_t value) noexcept {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

std::int32_t GetInt32(const std::uint8_t* at) noexcept {
    std::int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Number of points a ring of n points is stored with.
std::int32_t StoredRingSize(const IntPoint* ring, std::int32_t n) noexcept {
    if (n <= 0) {
        return 0;
    }
    if (n < kMinStoredRing) {
        return kMinStoredRing;
    }
    return ring[n - 1] == ring[0] ? n : n + 1;
}

// Writes a run's points followed by the repeats of its first point that its stored size asks
// (a ring of two points p0 p1 becomes p0 p1 p0).
void PutRun(std::uint8_t*& at, const IntPoint* run, std::int32_t n, std::int32_t stored) noexcept {
    if (n <= 0) {
        return;
    }
    std::memcpy(at, run, static_cast<std::size_t>(n) * sizeof(IntPoint));
    at += static_cast<std::size_t>(n) * sizeof(IntPoint);
    for (std::int32_t i = n; i < stored; ++i) {
        std::memcpy(at, &run[0], sizeof(IntPoint));
        at += sizeof(IntPoint);
    }
}

// Part sizes that do not cover the points exactly would make the rings read outside them and
// the blob unreadable: such a shape is not written.
bool PartsCoverPoints(const ShapeRef& shape) noexcept {
    if (shape.partCount < 2) {
        return true;
    }
    if (shape.partSizes == nullptr) {
        return false;
    }
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < shape.partCount; ++i) {
        if (shape.partSizes[i] < 0) {
            return false;
        }
        total += shape.partSizes[i];
    }
    return total == shape.pointCount;
}

// Calls fn(run, n) for each part in order, or once for all points of a single-part shape.
template <typename Fn>
void ForEachPart(const ShapeRef& shape, Fn fn) {
    if (shape.partCount < 2) {
        fn(shape.points, shape.pointCount);
        return;
    }
    const IntPoint* run = shape.points;
    for (std::int32_t i = 0; i < shape.partCount; ++i) {
        fn(run, shape.partSizes[i]);
        run += shape.partSizes[i];
    }
}

// The counts and offsets of a blob whose length matches them.
struct BlobLayout {
    std::int32_t pointCount = 0;
    std::int32_t partCount = 0;  // 0 for a single part
    std::size_t sizesOffset = kBlobHeaderSize;
    std::size_t pointsOffset = kBlobHeaderSize;
    std::uint8_t kind = 0;
};

bool ReadLayout(std::span<const std::uint8_t> blob, BlobLayout& layout) noexcept {
    if (blob.size() < kBlobHeaderSize + kBlobKindSize) {
        return false;
    }
    const std::int32_t n = GetInt32(blob.data());
    const std::int32_t p = GetInt32(blob.data() + sizeof(std::int32_t));
    if (n < 0) {
        return false;
    }
    const std::int32_t parts = p < 2 ? 0 : p;
    const std::uint64_t expected = kBlobHeaderSize + 4ull * static_cast<std::uint64_t>(parts) +
                                   8ull * static_cast<std::uint64_t>(n) + kBlobKindSize;
    if (expected != blob.size()) {
        return false;
    }
    // The part sizes must cover the points exactly, or a reader walking the parts would leave
    // the blob.
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < parts; ++i) {
        const std::int32_t size = GetInt32(blob.data() + kBlobHeaderSize + 4 * static_cast<std::size_t>(i));
        if (size < 0) {
            return false;
        }
        total += size;
    }
    if (parts > 0 && total != n) {
        return false;
    }
    layout.pointCount = n;
    layout.partCount = parts;
    layout.pointsOffset = kBlobHeaderSize + 4 * static_cast<std::size_t>(parts);
    layout.kind = blob.back();
    return true;
}

}  // namespace

std::size_t ShapeRef::Serialize(std::vector<std::uint8_t>& out) const {
    if (pointCount <= 0 || points == nullptr || !PartsCoverPoints(*this)) {
        return 0;
    }
    const bool multiPart = partCount >= 2;
    const bool areas = kind == kShapeAreas;
    const auto storedSize = [&](const IntPoint* run, std::int32_t n) { return areas ? StoredRingSize(run, n) : n; };
    std::int64_t stored = 0;
    ForEachPart(*this, [&](const IntPoint* run, std::int32_t n) { stored += storedSize(run, n); });
    if (stored > kMaxCount) {
        return 0;
    }
    const std::size_t length = kBlobHeaderSize + (multiPart ? 4 * static_cast<std::size_t>(partCount) : 0) +
                               8 * static_cast<std::size_t>(stored) + kBlobKindSize;
    const std::size_t start = out.size();
    out.resize(start + length);
    std::uint8_t* at = out.data() + start;
    PutInt32(at, static_cast<std::int32_t>(stored));
    PutInt32(at, partCount);
    if (multiPart) {
        ForEachPart(*this, [&](const IntPoint* run, std::int32_t n) { PutInt32(at, storedSize(run, n)); });
    }
    ForEachPart(*this, [&](const IntPoint* run, std::int32_t n) { PutRun(at, run, n, storedSize(run, n)); });
    *at = kind;
    return length;
}

bool ViewGeometryBlob(std::span<const std::uint8_t> blob, ShapeRef& shape) noexcept {
    BlobLayout layout;
    if (!ReadLayout(blob, layout)) {
        return false;
    }
    // The view reads int32 values in place, which needs their alignment.
    if (reinterpret_cast<std::uintptr_t>(blob.data()) % alignof(std::int32_t) != 0) {
        return false;
    }
    shape.kind = layout.kind;
    shape.pointCount = layout.pointCount;
    shape.partCount = layout.partCount;
    shape.partSizes = layout.partCount > 0
                          ? reinterpret_cast<const std::int32_t*>(blob.data() + layout.sizesOffset)
                          : nullptr;
    shape.points = layout.pointCount > 0 ? reinterpret_cast<const IntPoint*>(blob.data() + layout.pointsOffset)
                                         : nullptr;
    return true;
}

bool DecodeGeometryBlob(std::span<const std::uint8_t> blob, GeometryI& buffer, std::uint8_t& kind) {
    BlobLayout layout;
    if (!ReadLayout(blob, layout)) {
        return false;
    }
    buffer.Clear();
    if (!buffer.Reserve(layout.pointCount, layout.partCount)) {
        return false;
    }
    if (layout.pointCount > 0) {
        std::memcpy(buffer.Points(), blob.data() + layout.pointsOffset,
                    static_cast<std::size_t>(layout.pointCount) * sizeof(IntPoint));
    }
    if (layout.partCount > 0) {
        std::memcpy(buffer.PartSizes(), blob.data() + layout.sizesOffset,
                    static_cast<std::size_t>(layout.partCount) * sizeof(std::int32_t));
    }
    buffer.SetPointCount(layout.pointCount);
    buffer.SetPartCount(layout.partCount);
    kind = layout.kind;
    return true;
}

}  // namespace Tavrik
