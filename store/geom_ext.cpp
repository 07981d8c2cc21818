// Byte forms of the geometry extension records; see geom_ext.h.
#include "store/geom_ext.h"

#include <cmath>

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// These widths serve both the size sums and the reader's bounds checks, so a change to what an
// AppendTo writes has to be made here and in ReadGeomExtRecord together.
constexpr std::uint32_t kTypeBytes = 1;
constexpr std::uint32_t kCountBytes = 4;
constexpr std::uint32_t kPairBytes = 16;
constexpr std::uint32_t kValueBytes = 8;

// Two edges share a byte and an odd last edge takes one of its own: 5 edges give 2 + 1 = 3 bytes.
// Halving before adding the remainder keeps the largest int32 from overflowing, as edges + 1
// would.
std::uint32_t NibbleBytes(std::int32_t edges) noexcept
{
    return edges > 0 ? static_cast<std::uint32_t>(edges / 2 + edges % 2) : 0;
}

// Reads an int32 count at `position` and checks that `count` items of `itemBytes` follow
// within `size`; a negative count reads as none.
bool ReadCount(const std::uint8_t* data, std::size_t size, std::size_t& position, std::size_t itemBytes,
               std::int32_t& count)
{
    // Callers must keep position <= size: the subtraction is unsigned and would otherwise wrap to
    // a huge number of bytes left.
    if (size - position < kCountBytes) return false;
    count = LoadLE<std::int32_t>(data + position);
    position += kCountBytes;
    const std::size_t items = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 40 bytes
    // left and 16-byte items, 40 / 16 = 2, so a count of 3 is refused before the caller reads any
    // item.
    return items <= (size - position) / itemBytes;
}

}  // namespace

bool IsGeomExtMissing(double value) noexcept
{
    // Neighbouring doubles near 1.7e308 lie much further apart than the tolerance, so in effect
    // only the constant itself passes. NaN and the infinities give false.
    return std::fabs(value - kGeomExtMissing) <= kGeomExtMissingTolerance;
}

void GeomExtByte::AppendTo(std::vector<std::uint8_t>& bytes) const
{
    bytes.push_back(type);
    bytes.push_back(value);
}

std::uint32_t GeomExtByte::EncodedSize() const { return kTypeBytes + 1; }

void GeomExtPoints::AppendTo(std::vector<std::uint8_t>& bytes) const
{
    bytes.push_back(type);
    AppendLE(bytes, Count());
    for (const auto& [first, second] : pairs) {
        AppendLE(bytes, first);
        AppendLE(bytes, second);
    }
}

std::uint32_t GeomExtPoints::EncodedSize() const
{
    // Three pairs, for example, take 1 + 4 + 3 * 16 = 53 bytes.
    return kTypeBytes + kCountBytes + kPairBytes * static_cast<std::uint32_t>(pairs.size());
}

void GeomExtPairs::AppendTo(std::vector<std::uint8_t>& bytes) const
{
    bytes.push_back(type);
    bytes.push_back(flag);
    AppendLE(bytes, Count());
    for (double value : values) AppendLE(bytes, value);
}

std::uint32_t GeomExtPairs::EncodedSize() const
{
    return kTypeBytes + 1 + kCountBytes + kValueBytes * static_cast<std::uint32_t>(values.size());
}

GeomExtFlags::GeomExtFlags(std::int32_t edges) : GeomExtRecord(kGeomExtFlagsType), edgeCount(edges)
{
    nibbles.assign(NibbleBytes(edges), 0);
}

std::uint8_t GeomExtFlags::Nibble(std::int32_t edge) const noexcept
{
    // edgeCount and nibbles are public and can be set separately, so the vector's own size is
    // tested as well; an edge outside either one reads as 0.
    if (edge < 0 || edge >= edgeCount || static_cast<std::size_t>(edge / 2) >= nibbles.size()) return 0;
    const std::uint8_t byte = nibbles[static_cast<std::size_t>(edge / 2)];
    // The even edge of a byte is its low half, the odd edge its high half: with byte 2 holding
    // 0xA3, edge 4 reads 0x3 and edge 5 reads 0xA.
    return edge % 2 == 0 ? static_cast<std::uint8_t>(byte & 0x0F) : static_cast<std::uint8_t>(byte >> 4);
}

// Only the nibble changes. Whoever sets a depth bit must also put the double it announces into
// values, at its place in edge order, or the later values shift to the wrong edges.
void GeomExtFlags::SetNibble(std::int32_t edge, std::uint8_t bits) noexcept
{
    if (edge < 0 || edge >= edgeCount || static_cast<std::size_t>(edge / 2) >= nibbles.size()) return;
    std::uint8_t& byte = nibbles[static_cast<std::size_t>(edge / 2)];
    if (edge % 2 == 0) {
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (bits & 0x0F));
    } else {
        // The masks keep the other edge's half and drop bits above the low four: writing 0x5 to
        // edge 1 over 0xA3 gives 0x53.
        byte = static_cast<std::uint8_t>((byte & 0x0F) | ((bits & 0x0F) << 4));
    }
}

std::int32_t GeomExtFlags::CountValues() const noexcept
{
    std::int32_t count = 0;
    for (std::int32_t edge = 0; edge < edgeCount; ++edge) {
        const std::uint8_t bits = Nibble(edge);
        // One edge may announce two doubles, and the land and water bits announce none: nibbles
        // 0x5, 0x3 and 0x8 count 1 + 2 + 0 = 3.
        count += (bits & kEdgeDepthContour) != 0 ? 1 : 0;
        count += (bits & kEdgeDepthArea) != 0 ? 1 : 0;
    }
    return count;
}

void GeomExtFlags::AppendTo(std::vector<std::uint8_t>& bytes) const
{
    bytes.push_back(type);
    AppendLE(bytes, edgeCount);
    bytes.insert(bytes.end(), nibbles.begin(), nibbles.end());
    // The values a reader expects are exactly the ones the nibbles announce; a record whose
    // vector disagrees still yields bytes that read back the same way.
    const auto announced = static_cast<std::size_t>(CountValues());
    for (std::size_t i = 0; i < announced; ++i) AppendLE(bytes, i < values.size() ? values[i] : kGeomExtMissing);
}

std::uint32_t GeomExtFlags::EncodedSize() const
{
    // Counts the announced doubles and not values.size(), because AppendTo pads or cuts values to
    // that number. Three edges announcing two doubles take 1 + 4 + 2 + 16 = 23 bytes.
    return kTypeBytes + kCountBytes + static_cast<std::uint32_t>(nibbles.size()) +
           kValueBytes * static_cast<std::uint32_t>(CountValues());
}

// Each part is checked against the bytes left before position moves past it, so position never
// exceeds size and the unsigned subtractions hold. Bytes after the record are ignored.
std::unique_ptr<GeomExtRecord> ReadGeomExtRecord(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size < kTypeBytes) return nullptr;
    std::size_t position = kTypeBytes;
    std::int32_t count = 0;
    switch (data[0]) {
    case kGeomExtByteType: {
        if (size < position + 1) return nullptr;
        return std::make_unique<GeomExtByte>(data[position]);
    }
    case kGeomExtPointsType: {
        if (!ReadCount(data, size, position, kPairBytes, count)) return nullptr;
        auto record = std::make_unique<GeomExtPoints>();
        for (std::int32_t i = 0; i < count; ++i, position += kPairBytes) {
            record->pairs.emplace_back(LoadLE<double>(data + position), LoadLE<double>(data + position + kValueBytes));
        }
        return record;
    }
    case kGeomExtPairsType: {
        if (size < position + 1) return nullptr;
        auto record = std::make_unique<GeomExtPairs>();
        record->flag = data[position++];
        if (!ReadCount(data, size, position, kValueBytes, count)) return nullptr;
        for (std::int32_t i = 0; i < count; ++i, position += kValueBytes) {
            record->values.push_back(LoadLE<double>(data + position));
        }
        return record;
    }
    case kGeomExtFlagsType: {
        if (size - position < kCountBytes) return nullptr;
        const std::int32_t edges = LoadLE<std::int32_t>(data + position);
        position += kCountBytes;
        const std::uint32_t nibbleBytes = NibbleBytes(edges);
        if (nibbleBytes > size - position) return nullptr;
        auto record = std::make_unique<GeomExtFlags>();
        record->edgeCount = edges;
        record->nibbles.assign(data + position, data + position + nibbleBytes);
        position += nibbleBytes;
        // The number of doubles is not stored; it follows from the nibbles, so edgeCount and
        // nibbles must be filled before this call.
        const auto values = static_cast<std::size_t>(record->CountValues());
        if (values > (size - position) / kValueBytes) return nullptr;
        for (std::size_t i = 0; i < values; ++i, position += kValueBytes) {
            record->values.push_back(LoadLE<double>(data + position));
        }
        return record;
    }
    default:
        return nullptr;
    }
}

}  // namespace Tavrik
