// The byte layout of a chart cell (.oec), written by the cell writer of the S-57 import and read
// by OECFile: record sizes, offsets, kind and flag bits, and the codecs of every fixed record.
// Both sides use these and nothing else, so the two cannot drift apart.
//
// A cell is, in file order: a 120-byte header; L layer descriptors of 40 bytes (their CRC-32 in
// the header); the index node records of all layers (1 + 21n bytes each); the entry arrays
// (13-byte point, 17-byte sounding or 24-byte line and area entries); the feature records of
// located features (lines and areas each preceded by their geometry block); the edge point
// arrays; the plain features (header offset 100); the rule table (header offset 8, size at 12);
// the key block (header offset 112), which ends the file. All integers are little-endian, every
// offset is absolute, nothing is aligned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

// --- Header ------------------------------------------------------------------------------------

inline constexpr std::int32_t kOecHeaderSize = 120;
inline constexpr char kOecMagic[3] = {'O', 'E', 'C'};
// The format date the writer stores; cells dated before kOecKeyBlockDate have no key block.
inline constexpr std::int32_t kOecFormatDate = 20170811;
inline constexpr std::int32_t kOecKeyBlockDate = 20170811;
// Header text fields hold the first 8 bytes of a text, zero-filled.
inline constexpr std::size_t kOecTextField = 8;

inline constexpr std::uint8_t kOecProjectionEllipsoid = 0;
inline constexpr std::uint8_t kOecProjectionSphere = 1;

struct OecHeader {
    std::uint8_t product = 0;  // product specification code of the import
    std::int32_t formatDate = kOecFormatDate;
    std::int32_t ruleTableOffset = 0;
    std::int32_t ruleTableSize = 0;
    std::array<char, kOecTextField> name{};
    std::uint16_t edition = 0;
    std::uint16_t update = 0;
    std::array<char, kOecTextField> updateDate{};
    std::array<char, kOecTextField> issueDate{};
    std::int32_t verticalDatum = 0;
    std::int32_t soundingDatum = 0;
    std::int32_t scale = 0;
    std::int32_t somf = 0;  // sounding multiplication factor
    std::array<double, 4> extent{};  // Mercator metres: min x, min y, max x, max y
    std::int32_t layerCount = 0;
    std::int32_t plainCount = 0;
    std::int32_t plainOffset = 0;
    std::uint16_t agency = 0;
    std::uint8_t usage = 0;  // navigational band
    std::uint8_t reserved = 0;
    std::uint32_t crc = 0;  // CRC-32 of the layer descriptors
    std::int32_t keyBlockOffset = 0;
    std::uint8_t projection = kOecProjectionEllipsoid;
};

// The 8-byte text field of a header: the first 8 bytes, or the text and zero bytes.
std::array<char, kOecTextField> OecTextField(const std::string& text) noexcept;
// Appends exactly 8 bytes: the text's first 8, or the text and zero bytes up to 8.
void AppendPadded8(const std::string& text, std::vector<std::uint8_t>& bytes);

// Appends the 120 header bytes.
void AppendOecHeader(const OecHeader& header, std::vector<std::uint8_t>& bytes);
// Decodes 120 bytes; false when fewer are given or the magic is wrong. Nothing else is checked
// here: the counts and offsets are checked where they are used.
bool DecodeOecHeader(const std::uint8_t* bytes, std::size_t size, OecHeader& header) noexcept;

// --- Layer descriptors ---------------------------------------------------------------------------

inline constexpr std::int32_t kOecDescriptorSize = 40;
inline constexpr std::int32_t kOecSoundingClass = 129;
inline constexpr std::int32_t kOecCoverageClass = 302;

inline constexpr std::uint8_t kOecPrimPoint = 1;
inline constexpr std::uint8_t kOecPrimLine = 2;
inline constexpr std::uint8_t kOecPrimArea = 3;

// What an offset points at.
inline constexpr std::uint8_t kOecKindNode = 1;
inline constexpr std::uint8_t kOecKindPoints = 2;
inline constexpr std::uint8_t kOecKindSoundings = 3;
inline constexpr std::uint8_t kOecKindLines = 4;
inline constexpr std::uint8_t kOecKindAreas = 5;

// Field offsets inside a descriptor, also those of the converter's layer key.
inline constexpr std::size_t kOecDescriptorPrimOffset = 38;
inline constexpr std::size_t kOecDescriptorGrupOffset = 39;

struct OecDescriptor {
    std::int32_t classCode = 0;
    std::int32_t ruleA = 0;  // 1-based rule table positions, 0 for none
    std::int32_t ruleB = 0;
    std::int32_t scamin = 0;
    IntRect box;
    std::int32_t rootOffset = 0;
    std::uint8_t rootKind = 0;
    std::uint8_t rootCount = 0;
    std::uint8_t prim = 0;
    std::uint8_t grup = 0;
};

void AppendOecDescriptor(const OecDescriptor& descriptor, std::vector<std::uint8_t>& bytes);
// Decodes the 40 bytes at `bytes`.
OecDescriptor DecodeOecDescriptor(const std::uint8_t* bytes) noexcept;
// The order of descriptors in a cell: class, rule A, rule B and SCAMIN as signed, then
// primitive and group as unsigned.
bool OecDescriptorLess(const OecDescriptor& a, const OecDescriptor& b) noexcept;
// Folds `size` bytes into a zlib CRC-32 (ISO 3309); start with 0.
std::uint32_t OecCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) noexcept;

// Entry sizes and the entry-array kind of a layer.
inline constexpr std::int32_t kOecPointEntrySize = 13;
inline constexpr std::int32_t kOecSoundingEntrySize = 17;
inline constexpr std::int32_t kOecExtentEntrySize = 24;  // line and area entries
std::int32_t OecEntrySize(std::int32_t classCode, std::uint8_t prim) noexcept;
std::uint8_t OecEntryKind(std::int32_t classCode, std::uint8_t prim) noexcept;

// --- Index node records ----------------------------------------------------------------------------

// A record is the kind byte of its children, then one 21-byte entry per child.
inline constexpr std::int32_t kOecNodeEntrySize = 21;
// The index's capacity: no node or entry array has more entries.
inline constexpr std::int32_t kOecMaxNodeEntries = 8;
constexpr std::int32_t OecNodeRecordSize(std::int32_t entries) noexcept { return 1 + kOecNodeEntrySize * entries; }

struct OecNodeEntry {
    IntRect box;
    std::int32_t offset = 0;
    std::uint8_t count = 0;
};

void AppendOecNodeEntry(const OecNodeEntry& entry, std::vector<std::uint8_t>& bytes);
OecNodeEntry DecodeOecNodeEntry(const std::uint8_t* bytes) noexcept;

// --- Entries ------------------------------------------------------------------------------------------

// Point and sounding flags; the low four bits hold QUAPOS.
inline constexpr std::uint8_t kOecQuaposMask = 0x0F;
inline constexpr std::uint8_t kOecFlagDate = 0x10;
inline constexpr std::uint8_t kOecFlagInformation = 0x20;
inline constexpr std::uint8_t kOecFlagSwept = 0x40;
inline constexpr std::uint8_t kOecFlagLowAccuracy = 0x80;

struct OecPointEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t flags = 0;
    std::int32_t offset = 0;  // of the feature record
};

struct OecSoundingEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t depth = 0;  // depth times the sounding multiplication factor
    std::uint8_t flags = 0;
    std::int32_t offset = 0;  // of the feature record
};

// A line or area entry: the feature's box and its geometry block, which the feature record
// follows directly.
struct OecExtentEntry {
    IntRect box;
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

void AppendOecPointEntry(const OecPointEntry& entry, std::vector<std::uint8_t>& bytes);
void AppendOecSoundingEntry(const OecSoundingEntry& entry, std::vector<std::uint8_t>& bytes);
void AppendOecExtentEntry(const OecExtentEntry& entry, std::vector<std::uint8_t>& bytes);
OecPointEntry DecodeOecPointEntry(const std::uint8_t* bytes) noexcept;
OecSoundingEntry DecodeOecSoundingEntry(const std::uint8_t* bytes) noexcept;
OecExtentEntry DecodeOecExtentEntry(const std::uint8_t* bytes) noexcept;

// --- Feature records ----------------------------------------------------------------------------------

// int32 length, then the attribute record: 8-byte key, uint16 attribute count and attributes
// (int32 code, uint16 length, bytes), two reference lists (uint16 count, 8-byte keys) and the
// optional geometry extension.
inline constexpr std::int32_t kOecFeatureKeySize = 8;
inline constexpr std::int32_t kOecMinAttributeRecord = 14;  // key, zero count, two empty lists
inline constexpr std::int32_t kOecAttributeHeadSize = 6;    // code and value length

// Appends a feature key (FIDN in the low 32 bits, then FIDS, then AGEN) as uint32, uint16, uint16.
void AppendOecFeatureKey(std::uint64_t key, std::vector<std::uint8_t>& bytes);
std::uint64_t DecodeOecFeatureKey(const std::uint8_t* bytes) noexcept;

// --- Geometry blocks ---------------------------------------------------------------------------------

// Edge flags; the low four bits hold the edge's QUAPOS.
inline constexpr std::uint8_t kOecEdgeMasked = 0x10;
inline constexpr std::uint8_t kOecEdgeReversed = 0x20;
inline constexpr std::uint8_t kOecEdgeInterior = 0x40;
inline constexpr std::uint8_t kOecEdgeTruncated = 0x80;
inline constexpr std::int32_t kOecEdgeRefSize = 8;
inline constexpr std::int32_t kOecPointSize = 8;  // int32 x, int32 y of an edge point

// A block is int32 N, the header flag byte, N edge flags and zero padding up to the edge
// references at EdgeRefsOffset, N references (int32 offset, int32 size); an area adds int32 R
// rings and, for R > 1, R ring edge counts.
// Worked out in 64 bits: a reader checks counts read from a file against the block's length with
// these, and a count near the 32-bit limit must give a size past it, not a wrapped one.
constexpr std::int64_t OecEdgeRefsOffset(std::int32_t edges) noexcept { return 8 + (std::int64_t{edges} & ~std::int64_t{3}); }
constexpr std::int64_t OecLineBlockSize(std::int32_t edges) noexcept
{
    return OecEdgeRefsOffset(edges) + std::int64_t{kOecEdgeRefSize} * edges;
}
constexpr std::int64_t OecAreaBlockSize(std::int32_t edges, std::int32_t rings) noexcept
{
    return OecLineBlockSize(edges) + 4 + (rings > 1 ? 4 * std::int64_t{rings} : 0);
}
// The smallest block a reader accepts: the count and the header flags.
inline constexpr std::int32_t kOecMinGeometryBlock = 5;

struct OecEdgeRef {
    std::int32_t offset = 0;
    std::int32_t size = 0;  // 8 times the edge's point count
};

// Appends a line block (`ringEdgeCounts` null) or an area block. The flags and references
// must have the same count.
void AppendOecGeometryBlock(std::uint8_t headerFlags, const std::vector<std::uint8_t>& edgeFlags,
                            const std::vector<OecEdgeRef>& edgeRefs, const std::vector<std::int32_t>* ringEdgeCounts,
                            std::vector<std::uint8_t>& bytes);

// --- Rule table ---------------------------------------------------------------------------------------

// uint8, uint8, uint8 display category, int32 viewing group, then the stored instruction list:
// int32 length m and m bytes.
inline constexpr std::int32_t kOecRuleHeadSize = 7;
inline constexpr std::int32_t kOecRuleRecordMin = kOecRuleHeadSize + 4;

struct OecRuleRecord {
    std::uint8_t displayPriority = 0;
    std::uint8_t radarFlag = 0;
    std::uint8_t displayCategory = 0;
    std::int32_t viewingGroup = 0;
    const std::uint8_t* instructions = nullptr;  // the m list bytes, inside the decoded buffer
    std::int32_t instructionSize = 0;
};

// Appends the seven bytes in front of a rule's stored instruction list.
void AppendOecRuleHead(std::uint8_t displayPriority, std::uint8_t radarFlag, std::uint8_t displayCategory,
                       std::int32_t viewingGroup, std::vector<std::uint8_t>& bytes);
// Decodes the record at `position` of a table of `size` bytes and moves past it; false, with
// `position` unchanged, when the record or its list runs past the table or m is negative.
bool DecodeOecRuleRecord(const std::uint8_t* table, std::size_t size, std::size_t& position, OecRuleRecord& record) noexcept;

// --- Key block ---------------------------------------------------------------------------------------

// 8 reserved bytes, four int32 counts (point, sounding, line, area entries), then the entries.
inline constexpr std::int32_t kOecKeyBlockHeadSize = 24;
inline constexpr std::int32_t kOecKeyCountsOffset = 8;
inline constexpr std::int32_t kOecKeyEntrySize = 12;
inline constexpr std::size_t kOecKeyGroups = 4;

struct OecKeyEntry {
    std::uint64_t key = 0;
    std::int32_t offset = 0;  // the value the feature's index entries carry
};

using OecKeyCounts = std::array<std::int32_t, kOecKeyGroups>;

// Appends the 24-byte head of a key block with the four group counts.
void AppendOecKeyBlockHead(const OecKeyCounts& counts, std::vector<std::uint8_t>& bytes);
// The four counts of the 24-byte head at `bytes`.
OecKeyCounts DecodeOecKeyCounts(const std::uint8_t* bytes) noexcept;
void AppendOecKeyEntry(const OecKeyEntry& entry, std::vector<std::uint8_t>& bytes);
OecKeyEntry DecodeOecKeyEntry(const std::uint8_t* bytes) noexcept;

}  // namespace Tavrik
