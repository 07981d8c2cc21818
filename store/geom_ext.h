// The geometry extension records: facts about a feature's neighbours that the converter works
// out once while it compiles a cell and stores at the end of the feature's record, so that the
// conditional procedures TOPMAR, LIGHTS, OBSTRN, WRECKS and DEPARE need no spatial search while
// drawing. The converter builds them and appends their bytes; the cell reader rebuilds them from
// those bytes. Each record owns its arrays.
//
// Byte forms (little-endian, no padding), the type byte first:
//   1 GeomExtByte    value byte                                            2 bytes
//   2 GeomExtPoints  int32 n, n pairs of doubles                           16n + 5
//   3 GeomExtPairs   flag byte, int32 n, n doubles                         8n + 6
//   4 GeomExtFlags   int32 n edges, ceil(n/2) nibble bytes, m doubles      8m + 5 + ceil(n/2)
// where m counts bits 0 and 1 over the n nibbles (CountValues).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Tavrik {

inline constexpr std::uint8_t kGeomExtByteType = 1;
inline constexpr std::uint8_t kGeomExtPointsType = 2;
inline constexpr std::uint8_t kGeomExtPairsType = 3;
inline constexpr std::uint8_t kGeomExtFlagsType = 4;

// Stands for a value that a neighbour does not supply.
inline constexpr double kGeomExtMissing = 1.7e308;
// Readers take a value within this distance of kGeomExtMissing as missing.
inline constexpr double kGeomExtMissingTolerance = 1e-6;

bool IsGeomExtMissing(double value) noexcept;

// Nibble bits of a GeomExtFlags edge.
inline constexpr std::uint8_t kEdgeDepthContour = 0x1;  // announces the contour's VALDCO
inline constexpr std::uint8_t kEdgeDepthArea = 0x2;     // announces the area's DRVAL1
inline constexpr std::uint8_t kEdgeLand = 0x4;
inline constexpr std::uint8_t kEdgeWater = 0x8;

class GeomExtRecord {
public:
    explicit GeomExtRecord(std::uint8_t recordType) noexcept : type(recordType) {}
    virtual ~GeomExtRecord() = default;
    GeomExtRecord(const GeomExtRecord&) = delete;
    GeomExtRecord& operator=(const GeomExtRecord&) = delete;

    // Appends the record's bytes, type byte first.
    virtual void AppendTo(std::vector<std::uint8_t>& bytes) const = 0;
    // The number of bytes AppendTo appends.
    virtual std::uint32_t EncodedSize() const = 0;

    std::uint8_t type;
};

// TOPMAR: 1 when the topmark stands on a floating aid, 0 on a beacon.
class GeomExtByte final : public GeomExtRecord {
public:
    explicit GeomExtByte(std::uint8_t byteValue = 0) noexcept : GeomExtRecord(kGeomExtByteType), value(byteValue) {}
    void AppendTo(std::vector<std::uint8_t>& bytes) const override;
    std::uint32_t EncodedSize() const override;

    std::uint8_t value;
};

// LIGHTS: SECTR1 and SECTR2 of every other light at the same position.
class GeomExtPoints final : public GeomExtRecord {
public:
    GeomExtPoints() noexcept : GeomExtRecord(kGeomExtPointsType) {}
    void AppendTo(std::vector<std::uint8_t>& bytes) const override;
    std::uint32_t EncodedSize() const override;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(pairs.size()); }

    std::vector<std::pair<double, double>> pairs;
};

// OBSTRN and WRECKS: whether the object meets an unsurveyed area, and the DRVAL1 of every depth
// area it lies in or meets.
class GeomExtPairs final : public GeomExtRecord {
public:
    GeomExtPairs() noexcept : GeomExtRecord(kGeomExtPairsType) {}
    void AppendTo(std::vector<std::uint8_t>& bytes) const override;
    std::uint32_t EncodedSize() const override;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(values.size()); }

    std::uint8_t flag = 0;
    std::vector<double> values;
};

// DEPARE: one nibble per edge of the area, saying what lies on the other side, and the values
// the nibbles announce in edge order (bit-0 value before bit-1 value).
class GeomExtFlags final : public GeomExtRecord {
public:
    GeomExtFlags() noexcept : GeomExtRecord(kGeomExtFlagsType) {}
    // n edges with clear nibbles and no values.
    explicit GeomExtFlags(std::int32_t edges);

    void AppendTo(std::vector<std::uint8_t>& bytes) const override;
    std::uint32_t EncodedSize() const override;
    // The number of doubles the nibbles announce; 0 for n <= 0.
    std::int32_t CountValues() const noexcept;

    std::uint8_t Nibble(std::int32_t edge) const noexcept;
    void SetNibble(std::int32_t edge, std::uint8_t bits) noexcept;

    std::int32_t edgeCount = 0;
    std::vector<std::uint8_t> nibbles;  // ceil(edgeCount / 2) bytes, edge j in byte j / 2
    std::vector<double> values;
};

// Rebuilds the record whose bytes (type byte first) fill `size` bytes at `data` or begin there.
// Null for an unknown type byte, and for a record whose counts run past `size`: an extension
// never makes a feature unreadable, the feature then simply has none.
std::unique_ptr<GeomExtRecord> ReadGeomExtRecord(const std::uint8_t* data, std::size_t size);

}  // namespace Tavrik
