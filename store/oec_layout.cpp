// Codecs of the fixed records of a chart cell; see oec_layout.h.
#include "store/oec_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include <zlib.h>

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// Turns the fixed records of a chart cell into little-endian bytes and back. Each Append function
// adds to the end of the caller's vector, so the order of calls becomes the order in the file,
// while the Decode functions read at fixed distances from a record's start; a change to one side
// must be made to the other. Only the header and rule record decoders take a size and can refuse
// input. The others read a whole record from the pointer, so the caller checks the length first.
// No state is kept between calls.
void AppendBox(const IntRect& box, std::vector<std::uint8_t>& bytes)
{
    AppendLE(bytes, box.minX);
    AppendLE(bytes, box.minY);
    AppendLE(bytes, box.maxX);
    AppendLE(bytes, box.maxY);
}

IntRect DecodeBox(const std::uint8_t* bytes) noexcept
{
    return {LoadLE<std::int32_t>(bytes), LoadLE<std::int32_t>(bytes + 4), LoadLE<std::int32_t>(bytes + 8),
            LoadLE<std::int32_t>(bytes + 12)};
}

void AppendField(const std::array<char, kOecTextField>& field, std::vector<std::uint8_t>& bytes)
{
    bytes.insert(bytes.end(), field.begin(), field.end());
}

std::array<char, kOecTextField> DecodeField(const std::uint8_t* bytes) noexcept
{
    std::array<char, kOecTextField> field{};
    std::memcpy(field.data(), bytes, kOecTextField);
    return field;
}

// Fills header bytes 117 to 119, which bring the record to its 120 bytes after the projection byte
// at 116.
constexpr std::uint8_t kZeroPadding[3] = {0, 0, 0};

}  // namespace

// A text of 8 bytes or more fills the field and leaves no terminating zero, so a reader must bound
// the field by its length and not treat it as a C string.
std::array<char, kOecTextField> OecTextField(const std::string& text) noexcept
{
    std::array<char, kOecTextField> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), kOecTextField));
    return field;
}

void AppendPadded8(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    AppendField(OecTextField(text), bytes);
}

// The width of each number comes from the member's type, so changing a type in OecHeader, or the
// order here, shifts every later field away from the offsets that DecodeOecHeader reads.
void AppendOecHeader(const OecHeader& header, std::vector<std::uint8_t>& bytes)
{
    bytes.insert(bytes.end(), std::begin(kOecMagic), std::end(kOecMagic));
    bytes.push_back(header.product);
    AppendLE(bytes, header.formatDate);
    AppendLE(bytes, header.ruleTableOffset);
    AppendLE(bytes, header.ruleTableSize);
    AppendField(header.name, bytes);
    AppendLE(bytes, header.edition);
    AppendLE(bytes, header.update);
    AppendField(header.updateDate, bytes);
    AppendField(header.issueDate, bytes);
    AppendLE(bytes, header.verticalDatum);
    AppendLE(bytes, header.soundingDatum);
    AppendLE(bytes, header.scale);
    AppendLE(bytes, header.somf);
    for (double value : header.extent) AppendLE(bytes, value);
    AppendLE(bytes, header.layerCount);
    AppendLE(bytes, header.plainCount);
    AppendLE(bytes, header.plainOffset);
    AppendLE(bytes, header.agency);
    bytes.push_back(header.usage);
    bytes.push_back(header.reserved);
    AppendLE(bytes, header.crc);
    AppendLE(bytes, header.keyBlockOffset);
    bytes.push_back(header.projection);
    bytes.insert(bytes.end(), std::begin(kZeroPadding), std::end(kZeroPadding));
}

bool DecodeOecHeader(const std::uint8_t* bytes, std::size_t size, OecHeader& header) noexcept
{
    // The null and size tests come before memcmp, which would otherwise read past a short buffer.
    // All checks precede the first assignment, so a refused header leaves the output as it was.
    if (bytes == nullptr || size < static_cast<std::size_t>(kOecHeaderSize) ||
        std::memcmp(bytes, kOecMagic, sizeof kOecMagic) != 0) {
        return false;
    }
    header.product = bytes[3];
    header.formatDate = LoadLE<std::int32_t>(bytes + 4);
    header.ruleTableOffset = LoadLE<std::int32_t>(bytes + 8);
    header.ruleTableSize = LoadLE<std::int32_t>(bytes + 12);
    header.name = DecodeField(bytes + 16);
    header.edition = LoadLE<std::uint16_t>(bytes + 24);
    header.update = LoadLE<std::uint16_t>(bytes + 26);
    header.updateDate = DecodeField(bytes + 28);
    header.issueDate = DecodeField(bytes + 36);
    header.verticalDatum = LoadLE<std::int32_t>(bytes + 44);
    header.soundingDatum = LoadLE<std::int32_t>(bytes + 48);
    header.scale = LoadLE<std::int32_t>(bytes + 52);
    header.somf = LoadLE<std::int32_t>(bytes + 56);
    // Four doubles take bytes 60 to 91. Since 60 is not a multiple of 8, they are not aligned
    // within the record.
    for (std::size_t i = 0; i < header.extent.size(); ++i) header.extent[i] = LoadLE<double>(bytes + 60 + 8 * i);
    header.layerCount = LoadLE<std::int32_t>(bytes + 92);
    header.plainCount = LoadLE<std::int32_t>(bytes + 96);
    header.plainOffset = LoadLE<std::int32_t>(bytes + 100);
    header.agency = LoadLE<std::uint16_t>(bytes + 104);
    header.usage = bytes[106];
    header.reserved = bytes[107];
    header.crc = LoadLE<std::uint32_t>(bytes + 108);
    header.keyBlockOffset = LoadLE<std::int32_t>(bytes + 112);
    header.projection = bytes[116];
    return true;
}

// Four int32 values, the 16-byte box and the root offset fill bytes 0 to 35. The four single bytes
// then take 36 to 39, which puts prim and grup at the two offsets the decoder names.
void AppendOecDescriptor(const OecDescriptor& descriptor, std::vector<std::uint8_t>& bytes)
{
    AppendLE(bytes, descriptor.classCode);
    AppendLE(bytes, descriptor.ruleA);
    AppendLE(bytes, descriptor.ruleB);
    AppendLE(bytes, descriptor.scamin);
    AppendBox(descriptor.box, bytes);
    AppendLE(bytes, descriptor.rootOffset);
    bytes.push_back(descriptor.rootKind);
    bytes.push_back(descriptor.rootCount);
    bytes.push_back(descriptor.prim);
    bytes.push_back(descriptor.grup);
}

OecDescriptor DecodeOecDescriptor(const std::uint8_t* bytes) noexcept
{
    OecDescriptor descriptor;
    descriptor.classCode = LoadLE<std::int32_t>(bytes);
    descriptor.ruleA = LoadLE<std::int32_t>(bytes + 4);
    descriptor.ruleB = LoadLE<std::int32_t>(bytes + 8);
    descriptor.scamin = LoadLE<std::int32_t>(bytes + 12);
    descriptor.box = DecodeBox(bytes + 16);
    descriptor.rootOffset = LoadLE<std::int32_t>(bytes + 32);
    descriptor.rootKind = bytes[36];
    descriptor.rootCount = bytes[37];
    descriptor.prim = bytes[kOecDescriptorPrimOffset];
    descriptor.grup = bytes[kOecDescriptorGrupOffset];
    return descriptor;
}

// The box and the root fields take no part, so two descriptors that differ only there count as
// equal in the order.
bool OecDescriptorLess(const OecDescriptor& a, const OecDescriptor& b) noexcept
{
    return std::tie(a.classCode, a.ruleA, a.ruleB, a.scamin, a.prim, a.grup) <
           std::tie(b.classCode, b.ruleA, b.ruleB, b.scamin, b.prim, b.grup);
}

std::uint32_t OecCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) noexcept
{
    // zlib takes uInt lengths: fold in pieces that fit.
    constexpr std::size_t kPiece = std::numeric_limits<uInt>::max();
    // With size 0 the loop is skipped and crc comes back unchanged, without a call to zlib, whose
    // crc32 gives its initial value for a null buffer. With a 32-bit uInt, 4294967305 bytes are
    // folded as 4294967295 and then 10, each result seeding the next call.
    while (size > 0) {
        const std::size_t piece = std::min(size, kPiece);
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes, static_cast<uInt>(piece)));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

// The sounding class matters only for points: a line or area layer has 24-byte entries whatever
// its class.
std::int32_t OecEntrySize(std::int32_t classCode, std::uint8_t prim) noexcept
{
    if (prim != kOecPrimPoint) return kOecExtentEntrySize;
    return classCode == kOecSoundingClass ? kOecSoundingEntrySize : kOecPointEntrySize;
}

// Must agree with OecEntrySize, since the kind tells a reader which entry layout to expect. Any
// primitive other than point or line gives the area kind; the value is not checked here.
std::uint8_t OecEntryKind(std::int32_t classCode, std::uint8_t prim) noexcept
{
    if (prim == kOecPrimPoint) return classCode == kOecSoundingClass ? kOecKindSoundings : kOecKindPoints;
    return prim == kOecPrimLine ? kOecKindLines : kOecKindAreas;
}

void AppendOecNodeEntry(const OecNodeEntry& entry, std::vector<std::uint8_t>& bytes)
{
    AppendBox(entry.box, bytes);
    AppendLE(bytes, entry.offset);
    bytes.push_back(entry.count);
}

OecNodeEntry DecodeOecNodeEntry(const std::uint8_t* bytes) noexcept
{
    return {DecodeBox(bytes), LoadLE<std::int32_t>(bytes + 16), bytes[20]};
}

void AppendOecPointEntry(const OecPointEntry& entry, std::vector<std::uint8_t>& bytes)
{
    AppendLE(bytes, entry.x);
    AppendLE(bytes, entry.y);
    bytes.push_back(entry.flags);
    AppendLE(bytes, entry.offset);
}

void AppendOecSoundingEntry(const OecSoundingEntry& entry, std::vector<std::uint8_t>& bytes)
{
    AppendLE(bytes, entry.x);
    AppendLE(bytes, entry.y);
    AppendLE(bytes, entry.depth);
    bytes.push_back(entry.flags);
    AppendLE(bytes, entry.offset);
}

void AppendOecExtentEntry(const OecExtentEntry& entry, std::vector<std::uint8_t>& bytes)
{
    AppendBox(entry.box, bytes);
    AppendLE(bytes, entry.offset);
    AppendLE(bytes, entry.size);
}

OecPointEntry DecodeOecPointEntry(const std::uint8_t* bytes) noexcept
{
    // The flag byte at 8 pushes the offset to byte 9, with no padding between them; this gives the
    // 13-byte entry.
    return {LoadLE<std::int32_t>(bytes), LoadLE<std::int32_t>(bytes + 4), bytes[8], LoadLE<std::int32_t>(bytes + 9)};
}

OecSoundingEntry DecodeOecSoundingEntry(const std::uint8_t* bytes) noexcept
{
    return {LoadLE<std::int32_t>(bytes), LoadLE<std::int32_t>(bytes + 4), LoadLE<std::int32_t>(bytes + 8), bytes[12],
            LoadLE<std::int32_t>(bytes + 13)};
}

OecExtentEntry DecodeOecExtentEntry(const std::uint8_t* bytes) noexcept
{
    return {DecodeBox(bytes), LoadLE<std::int32_t>(bytes + 16), LoadLE<std::int32_t>(bytes + 20)};
}

// Written as one little-endian number, the low 32 bits come first, which gives the same bytes as a
// uint32 and two uint16 in turn. Key 0x0102000300000004 becomes 04 00 00 00 03 00 02 01.
void AppendOecFeatureKey(std::uint64_t key, std::vector<std::uint8_t>& bytes) { AppendLE(bytes, key); }

std::uint64_t DecodeOecFeatureKey(const std::uint8_t* bytes) noexcept { return LoadLE<std::uint64_t>(bytes); }

void AppendOecGeometryBlock(std::uint8_t headerFlags, const std::vector<std::uint8_t>& edgeFlags,
                            const std::vector<OecEdgeRef>& edgeRefs, const std::vector<std::int32_t>* ringEdgeCounts,
                            std::vector<std::uint8_t>& bytes)
{
    const auto edges = static_cast<std::int32_t>(edgeRefs.size());
    // The block may follow other data in the vector, so the padding below is measured from its own
    // start and not from the vector's.
    const std::size_t start = bytes.size();
    AppendLE(bytes, edges);
    bytes.push_back(headerFlags);
    bytes.insert(bytes.end(), edgeFlags.begin(), edgeFlags.end());
    // Count, header flags and N edge flags take 5 + N bytes, which never exceeds the reference
    // offset, so this only adds zeros. Two edges end at 7 and are padded to 8; three end at 8 and
    // need none; four end at 9 and are padded to 12.
    bytes.resize(start + static_cast<std::size_t>(OecEdgeRefsOffset(edges)), 0);
    for (const OecEdgeRef& ref : edgeRefs) {
        AppendLE(bytes, ref.offset);
        AppendLE(bytes, ref.size);
    }
    // Null means a line block, which ends here. An empty list is still an area and gets a ring
    // count of 0.
    if (ringEdgeCounts == nullptr) return;
    const auto rings = static_cast<std::int32_t>(ringEdgeCounts->size());
    AppendLE(bytes, rings);
    // A single ring's edge count is left out, as OecAreaBlockSize expects: three edges take 36
    // bytes with one ring (8 + 24 + 4) and 44 with two.
    if (rings > 1) {
        for (std::int32_t count : *ringEdgeCounts) AppendLE(bytes, count);
    }
}

void AppendOecRuleHead(std::uint8_t displayPriority, std::uint8_t radarFlag, std::uint8_t displayCategory,
                       std::int32_t viewingGroup, std::vector<std::uint8_t>& bytes)
{
    bytes.push_back(displayPriority);
    bytes.push_back(radarFlag);
    bytes.push_back(displayCategory);
    AppendLE(bytes, viewingGroup);
}

bool DecodeOecRuleRecord(const std::uint8_t* table, std::size_t size, std::size_t& position, OecRuleRecord& record) noexcept
{
    // Testing position against size first keeps the unsigned subtraction from wrapping to a huge
    // number. The end of the table also gives false, so a caller tells it from a damaged record by
    // whether position equals size.
    if (table == nullptr || position > size || size - position < static_cast<std::size_t>(kOecRuleRecordMin)) return false;
    const std::uint8_t* at = table + position;
    const std::int32_t length = LoadLE<std::int32_t>(at + kOecRuleHeadSize);
    const std::size_t rest = size - position - kOecRuleRecordMin;
    // The sign is tested before the cast, which would turn a negative length into a huge one. With
    // size 30 and position 10, rest is 9: a length of 9 is accepted and moves position to 30,
    // while 10 is refused.
    if (length < 0 || static_cast<std::size_t>(length) > rest) return false;
    record.displayPriority = at[0];
    record.radarFlag = at[1];
    record.displayCategory = at[2];
    record.viewingGroup = LoadLE<std::int32_t>(at + 3);
    // Points into the table and copies nothing, so the table must outlive the record.
    record.instructions = at + kOecRuleRecordMin;
    record.instructionSize = length;
    position += static_cast<std::size_t>(kOecRuleRecordMin) + static_cast<std::size_t>(length);
    return true;
}

void AppendOecKeyBlockHead(const OecKeyCounts& counts, std::vector<std::uint8_t>& bytes)
{
    // The eight reserved bytes are written as zeros; the four counts after them complete the
    // 24-byte head.
    bytes.insert(bytes.end(), kOecKeyCountsOffset, 0);
    for (std::int32_t count : counts) AppendLE(bytes, count);
}

// The counts are returned as stored, in group order, so a negative or oversized one has to be
// caught by the caller before it is used.
OecKeyCounts DecodeOecKeyCounts(const std::uint8_t* bytes) noexcept
{
    OecKeyCounts counts{};
    for (std::size_t i = 0; i < kOecKeyGroups; ++i) counts[i] = LoadLE<std::int32_t>(bytes + kOecKeyCountsOffset + 4 * i);
    return counts;
}

void AppendOecKeyEntry(const OecKeyEntry& entry, std::vector<std::uint8_t>& bytes)
{
    AppendOecFeatureKey(entry.key, bytes);
    AppendLE(bytes, entry.offset);
}

OecKeyEntry DecodeOecKeyEntry(const std::uint8_t* bytes) noexcept
{
    return {DecodeOecFeatureKey(bytes), LoadLE<std::int32_t>(bytes + kOecFeatureKeySize)};
}

}  // namespace Tavrik
