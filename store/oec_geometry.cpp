// Geometry blocks and edge points of a chart cell's lines and areas, and their assembly into
// integer geometry; see oec_file.h.
#include "store/oec_file.h"

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

constexpr std::int32_t kRingCountSize = 4;
constexpr std::int32_t kRingEntrySize = 4;

// Appends an edge's points, last to first when the edge is used reversed; `skipShared` leaves
// out the point the edge shares with the previous edge of its ring.
bool AppendEdge(const OECFile::CoordBuffer& coords, bool reversed, bool skipShared, GeometryI& out,
                std::int32_t& appended)
{
    const std::int32_t count = coords.Count();
    const std::int32_t skip = skipShared && count > 0 ? 1 : 0;
    // The point an edge shares with the one before it in a ring must be that edge's last point:
    // an edge reference that names the wrong bytes breaks the ring there.
    if (skip > 0 && out.PointCount() > 0) {
        const IntPoint& shared = coords.points[static_cast<std::size_t>(reversed ? count - 1 : 0)];
        const IntPoint& last = out.Points()[out.PointCount() - 1];
        if (shared != last) return false;
    }
    for (std::int32_t i = skip; i < count; ++i) {
        const IntPoint& p = coords.points[static_cast<std::size_t>(reversed ? count - 1 - i : i)];
        if (!out.AppendPoint(p.x, p.y)) return false;
    }
    appended += count - skip;
    return true;
}

}  // namespace

// --- Geometry blocks -----------------------------------------------------------------------------------

OecEdgeRef OECFile::LineData::EdgeRef(std::int32_t edge) const noexcept
{
    const std::uint8_t* at = buffer_.data() + OecEdgeRefsOffset(edgeCount) + kOecEdgeRefSize * edge;
    return {LoadLE<std::int32_t>(at), LoadLE<std::int32_t>(at + 4)};
}

void OECFile::LineData::Clear() noexcept
{
    flags = 0;
    edgeCount = 0;
    edgeFlags = nullptr;
    length_ = 0;
}

bool OECFile::LineData::Read(OecStream& stream, std::int32_t offset, std::int32_t length)
{
    LineData::Clear();
    if (length < kOecMinGeometryBlock || !stream.Holds(offset, length)) return false;
    if (buffer_.size() < static_cast<std::size_t>(length)) buffer_.resize(static_cast<std::size_t>(length));
    if (!stream.ReadAt(offset, buffer_.data(), static_cast<std::size_t>(length))) return false;
    const std::int32_t edges = LoadLE<std::int32_t>(buffer_.data());
    // The edge flags and references must lie inside the block.
    if (edges < 0 || OecLineBlockSize(edges) > length) {
        return false;
    }
    // An edge is either inside the area or cut by the cell's limit, never both.
    for (std::int32_t edge = 0; edge < edges; ++edge) {
        const std::uint8_t edgeFlag = buffer_[static_cast<std::size_t>(kOecMinGeometryBlock + edge)];
        if ((edgeFlag & kOecEdgeInterior) != 0 && (edgeFlag & kOecEdgeTruncated) != 0) return false;
    }
    // The writer sets only the date and information bits; any other bit is damage.
    flags = buffer_[4];
    if ((flags & ~(kOecFlagDate | kOecFlagInformation)) != 0) return false;
    edgeCount = edges;
    edgeFlags = edges > 0 ? buffer_.data() + kOecMinGeometryBlock : nullptr;
    length_ = length;
    return true;
}

void OECFile::AreaData::Clear() noexcept
{
    LineData::Clear();
    ringCount = 0;
}

bool OECFile::AreaData::Read(OecStream& stream, std::int32_t offset, std::int32_t length)
{
    AreaData::Clear();
    if (!LineData::Read(stream, offset, length)) return false;
    const auto ringsAt = static_cast<std::int32_t>(OecLineBlockSize(edgeCount));  // checked in Read
    if (length_ - ringsAt < kRingCountSize) return true;  // no ring count: one ring
    const std::int32_t rings = LoadLE<std::int32_t>(buffer_.data() + ringsAt);
    if (rings > 1 && rings > (length_ - ringsAt - kRingCountSize) / kRingEntrySize) {
        AreaData::Clear();
        return false;
    }
    ringCount = rings;
    return true;
}

std::int32_t OECFile::AreaData::RingEdges(std::int32_t ring) const noexcept
{
    return LoadLE<std::int32_t>(buffer_.data() + OecLineBlockSize(edgeCount) + kRingCountSize + kRingEntrySize * ring);
}

bool OECFile::CoordBuffer::Read(OecStream& stream, std::int32_t offset, std::int32_t length)
{
    points.clear();
    if (length < 0 || length % kOecPointSize != 0) return false;
    const std::int32_t count = length / kOecPointSize;
    const std::size_t bytes = static_cast<std::size_t>(count) * kOecPointSize;
    if (!stream.Holds(offset, static_cast<std::int64_t>(bytes))) return false;
    if (raw_.size() < bytes) raw_.resize(bytes);
    if (!stream.ReadAt(offset, raw_.data(), bytes)) return false;
    points.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint8_t* at = raw_.data() + kOecPointSize * i;
        points[i] = {LoadLE<std::int32_t>(at), LoadLE<std::int32_t>(at + 4)};
    }
    return true;
}

// --- Assembly ---------------------------------------------------------------------------------------------

bool OECFile::ReadEntryGeometry(const OecExtentEntry& entry, bool area, LineData& block, CoordBuffer& coords,
                                GeometryI& out)
{
    out.Clear();
    bool read = block.Read(stream_, entry.offset, entry.size) && BlockFitsEntry(block, area, entry.size);
    if (read) {
        read = area ? AssembleArea(static_cast<const AreaData&>(block), coords, out) : AssembleLine(block, coords, out);
    }
    // The entry's box is the box of the feature's points; a feature without points keeps any.
    if (read && (out.PointCount() == 0 || BoundingRect(out.Points(), out.PointCount()) == entry.box)) return true;
    out.Clear();
    MarkDamaged();
    return false;
}

bool OECFile::BlockFitsEntry(const LineData& block, bool area, std::int32_t entrySize) noexcept
{
    if (!area) {
        // Inside an area and cut by the cell's limit are an area edge's bits, never a line's.
        for (std::int32_t edge = 0; edge < block.edgeCount; ++edge) {
            if ((block.EdgeFlag(edge) & (kOecEdgeInterior | kOecEdgeTruncated)) != 0) return false;
        }
        return entrySize == OecLineBlockSize(block.edgeCount);
    }
    const auto& rings = static_cast<const AreaData&>(block);
    // A block without a ring table holds one ring.
    if (entrySize != OecAreaBlockSize(rings.edgeCount, rings.ringCount) && entrySize != OecLineBlockSize(rings.edgeCount)) {
        return false;
    }
    if (rings.ringCount <= 1) return true;
    std::int64_t edges = 0;
    for (std::int32_t ring = 0; ring < rings.ringCount; ++ring) {
        const std::int32_t ringEdges = rings.RingEdges(ring);
        if (ringEdges < 0) return false;
        edges += ringEdges;
    }
    return edges == rings.edgeCount;
}

bool OECFile::AssembleLine(const LineData& edges, CoordBuffer& coords, GeometryI& out)
{
    out.Clear();
    for (std::int32_t edge = 0; edge < edges.edgeCount; ++edge) {
        const OecEdgeRef ref = edges.EdgeRef(edge);
        std::int32_t appended = 0;
        if (!coords.Read(stream_, ref.offset, ref.size) ||
            !AppendEdge(coords, (edges.EdgeFlag(edge) & kOecEdgeReversed) != 0, false, out, appended)) {
            return false;
        }
        if (edges.edgeCount > 1 && !out.AddPart(appended)) return false;
    }
    return true;
}

bool OECFile::AssembleArea(const AreaData& edges, CoordBuffer& coords, GeometryI& out)
{
    out.Clear();
    const bool oneRing = edges.ringCount <= 1;
    const std::int32_t rings = oneRing ? 1 : edges.ringCount;
    std::int32_t edge = 0;
    for (std::int32_t ring = 0; ring < rings; ++ring) {
        const std::int32_t ringEdges = oneRing ? edges.edgeCount : edges.RingEdges(ring);
        // A ring table that claims more edges than the block has is damaged.
        if (ringEdges < 0 || ringEdges > edges.edgeCount - edge) return false;
        std::int32_t appended = 0;
        for (std::int32_t i = 0; i < ringEdges; ++i, ++edge) {
            const OecEdgeRef ref = edges.EdgeRef(edge);
            if (!coords.Read(stream_, ref.offset, ref.size) ||
                !AppendEdge(coords, (edges.EdgeFlag(edge) & kOecEdgeReversed) != 0, i > 0, out, appended)) {
                return false;
            }
        }
        if (!oneRing && !out.AddPart(appended)) return false;
    }
    // The rings account for every edge of the block.
    return edge == edges.edgeCount;
}

}  // namespace Tavrik
