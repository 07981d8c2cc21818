// Cell-level queries over a chart cell: the identify hit tests by point and by rectangle, and the
// walk over the cell's coverage areas; see oec_file.h.
#include "store/oec_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/rounding.h"
#include "core/shape_ref.h"
#include "store/oec_key_block.h"

namespace Tavrik {
namespace {

// Category of coverage (CATCOV) and its value for an area covered by data.
constexpr std::int32_t kCatcovCode = 18;
constexpr std::int32_t kCatcovCovered = 1;
// Hundredths of a metre per metre: the header extent is in metres, geometry in hundredths.
constexpr double kFixedPerMetre = 100.0;

std::int32_t ClampToInt32(double value) noexcept
{
    if (!(value > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (!(value < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The record offset that follows an entry's geometry block; false when it leaves the int32 range.
bool RecordAfterBlock(const OecExtentEntry& entry, std::int32_t& offset) noexcept
{
    const std::int64_t after = std::int64_t{entry.offset} + entry.size;
    if (entry.size < 0 || after > std::numeric_limits<std::int32_t>::max()) return false;
    offset = static_cast<std::int32_t>(after);
    return true;
}

}  // namespace

bool OECFile::FeatureHandle::ReadFeature(OECFile& cell, Feature& feature) const
{
    feature.Clear();
    std::int32_t offset = 0;
    std::size_t group = kOecPointKeyGroup;
    if (prim == kOecPrimPoint) {
        const bool soundings = classCode == kOecSoundingClass;
        offset = soundings ? sounding.offset : point.offset;
        group = soundings ? kOecSoundingKeyGroup : kOecPointKeyGroup;
    } else if (prim == kOecPrimLine || prim == kOecPrimArea) {
        if (!RecordAfterBlock(extent, offset)) return false;
        group = prim == kOecPrimLine ? kOecLineKeyGroup : kOecAreaKeyGroup;
    } else {
        return false;
    }
    // The key block lists every located record under the offset its entries carry: a record it
    // does not list under that offset and key is not the one the entry was written for.
    const std::int32_t named = group >= kOecLineKeyGroup ? extent.offset : offset;
    if (feature.Read(cell.Stream(), offset) && OecKeyBlockLists(cell, group, named, feature.Key())) return true;
    feature.Clear();
    cell.MarkDamaged();
    return false;
}

OECFile::FeatureHandle OECFile::FeatureHandle::FromWalk(const FeatureIterator& walk, const OecDescriptor& descriptor)
{
    FeatureHandle handle;
    handle.classCode = descriptor.classCode;
    handle.prim = descriptor.prim;
    handle.scamin = descriptor.scamin;
    if (walk.EntrySize() == kOecPointEntrySize) {
        walk.GetPointEntry(handle.point);
    } else if (walk.EntrySize() == kOecSoundingEntrySize) {
        walk.GetSoundingEntry(handle.sounding);
    } else {
        walk.GetExtentEntry(handle.extent);
    }
    return handle;
}

bool OECFile::FeatureHandle::ReadGeometry(OECFile& cell, GeometryI& geometry) const
{
    geometry.Clear();
    CoordBuffer coords;
    if (prim == kOecPrimPoint) {
        return classCode == kOecSoundingClass ? geometry.AppendPoint(sounding.x, sounding.y)
                                              : geometry.AppendPoint(point.x, point.y);
    }
    if (prim == kOecPrimLine) {
        LineData line;
        return cell.ReadEntryGeometry(extent, false, line, coords, geometry);
    }
    if (prim == kOecPrimArea) {
        AreaData area;
        return cell.ReadEntryGeometry(extent, true, area, coords, geometry);
    }
    return false;
}

void OECFile::ClearHits(HitList& hits) noexcept { hits.clear(); }

void OECFile::FreeHits(HitList& hits) noexcept
{
    hits.clear();
    hits.shrink_to_fit();
}

// Walks every layer in the rectangle and keeps the entries whose geometry (a point's position, a
// line's or area's assembled edges) passes `test`; an entry whose geometry cannot be read is
// dropped.
template <typename Test>
void OECFile::HitTest(HitList& hits, const IntRect& rect, Test&& test)
{
    ClearHits(hits);
    GeometryI geometry;
    FeatureIterator walk;
    for (const OecDescriptor& descriptor : descriptors_) {
        walk.StartInRect(stream_, descriptor, rect);
        while (walk.Next()) {
            auto handle = std::make_unique<FeatureHandle>();
            handle->classCode = descriptor.classCode;
            handle->prim = descriptor.prim;
            handle->scamin = descriptor.scamin;
            geometry.Clear();
            if (descriptor.prim == kOecPrimPoint) {
                if (descriptor.classCode == kOecSoundingClass) {
                    walk.GetSoundingEntry(handle->sounding);
                    geometry.AppendPoint(handle->sounding.x, handle->sounding.y);
                } else {
                    walk.GetPointEntry(handle->point);
                    geometry.AppendPoint(handle->point.x, handle->point.y);
                }
            } else {
                walk.GetExtentEntry(handle->extent);
                if (!handle->ReadGeometry(*this, geometry)) continue;
            }
            if (test(descriptor.prim, geometry)) hits.push_back(std::move(handle));
        }
        if (walk.Damaged()) MarkDamaged();
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a->prim != b->prim ? a->prim < b->prim : a->classCode < b->classCode;
    });
}

void OECFile::HitTestPoint(HitList& hits, const IntPoint& point, double tolerance)
{
    const IntRect rect{ClampToInt32(std::floor(point.x - tolerance)), ClampToInt32(std::floor(point.y - tolerance)),
                       ClampToInt32(std::ceil(point.x + tolerance)), ClampToInt32(std::ceil(point.y + tolerance))};
    HitTest(hits, rect, [&](std::uint8_t prim, const GeometryI& geometry) {
        const std::uint8_t kind = prim == kOecPrimPoint ? kShapePoints : prim == kOecPrimLine ? kShapeLines : kShapeAreas;
        return geometry.View(kind).HitTest(point, tolerance);
    });
}

void OECFile::HitTestRect(HitList& hits, const IntRect& rect)
{
    HitTest(hits, rect, [&](std::uint8_t prim, const GeometryI& geometry) {
        if (prim == kOecPrimPoint) return true;  // the walk already kept the positions inside
        const bool closed = prim == kOecPrimArea;
        if (geometry.PartCount() < 2) return rect.IntersectsPath(geometry.Points(), geometry.PointCount(), closed);
        return rect.IntersectsParts(geometry.Points(), geometry.PartSizes(), geometry.PartCount(), closed);
    });
}

void OECFile::ForEachCoverageArea(Feature& feature, AreaData& area, CoordBuffer& coords, GeometryI& out,
                                  const std::function<bool(const GeometryI&)>& callback,
                                  const std::function<bool()>& stop)
{
    const auto stopped = [&] { return stop && stop(); };
    bool found = false;
    // A record or edge block that cannot be read ends the walk, but a cell whose coverage could
    // not be read at all still gets its extent ring.
    bool readFailed = false;
    FeatureIterator walk;
    for (const OecDescriptor& descriptor : descriptors_) {
        if (stopped()) return;
        if (readFailed) break;
        if (descriptor.prim != kOecPrimArea || descriptor.classCode != kOecCoverageClass) continue;
        walk.StartAll(stream_, descriptor);
        while (!readFailed) {
            if (stopped()) return;
            if (!walk.Next()) break;
            OecExtentEntry entry;
            walk.GetExtentEntry(entry);
            std::int32_t recordOffset = 0;
            if (!RecordAfterBlock(entry, recordOffset) || !feature.Read(stream_, recordOffset)) {
                MarkDamaged();
                readFailed = true;
                continue;
            }
            std::int32_t category = 0;
            bool isNull = true;
            if (!feature.GetAttrInt(kCatcovCode, category, isNull) || isNull || category != kCatcovCovered) continue;
            if (!ReadEntryGeometry(entry, true, area, coords, out)) {
                readFailed = true;
                continue;
            }
            found = true;
            if (callback && !callback(out)) return;
        }
        if (walk.Damaged()) MarkDamaged();
    }
    if (found || stopped()) return;
    const std::int32_t minX = RoundHalfAway(header_.extent[0] * kFixedPerMetre);
    const std::int32_t minY = RoundHalfAway(header_.extent[1] * kFixedPerMetre);
    const std::int32_t maxX = RoundHalfAway(header_.extent[2] * kFixedPerMetre);
    const std::int32_t maxY = RoundHalfAway(header_.extent[3] * kFixedPerMetre);
    out.Clear();
    out.AppendPoint(minX, minY);
    out.AppendPoint(minX, maxY);
    out.AppendPoint(maxX, maxY);
    out.AppendPoint(maxX, minY);
    out.AppendPoint(minX, minY);
    if (callback) callback(out);
}

}  // namespace Tavrik
