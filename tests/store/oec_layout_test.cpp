// The byte layout of chart cells: every fixed record at its offsets, the descriptor CRC, the
// geometry block sizes, and the checked decoding of rule records.
#include "store/oec_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// Reads a little-endian value at a byte offset. The range is not checked, so the tests assert the
// size of the vector before they read through it.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return LoadLE<T>(bytes.data() + offset);
}

TEST(OecLayout, HeaderFieldsStandAtTheirOffsets)
{
    // Neighbouring fields of the same width get different values, so two fields written in swapped
    // order would fail the offset checks below.
    OecHeader header;
    header.product = 8;
    header.ruleTableOffset = 0x1111;
    header.ruleTableSize = 0x2222;
    header.name = OecTextField("US4MD81M.000");
    header.edition = 3;
    // The largest 16-bit value shows that the update number is stored unsigned and does not spill
    // into the date at offset 28.
    header.update = 65535;
    header.updateDate = OecTextField("20240102");
    header.issueDate = OecTextField("2023");
    header.verticalDatum = 17;
    header.soundingDatum = 12;
    header.scale = 80000;
    header.somf = 10;
    header.extent = {-1.5, -2.5, 3.5, 4.5};
    header.layerCount = 7;
    header.plainCount = 9;
    header.plainOffset = 0x3333;
    header.agency = 550;
    header.usage = 4;
    header.crc = 0xDEADBEEF;
    header.keyBlockOffset = 0x4444;
    header.projection = kOecProjectionSphere;

    std::vector<std::uint8_t> bytes;
    AppendOecHeader(header, bytes);
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(std::memcmp(bytes.data(), "OEC", 3), 0);
    EXPECT_EQ(bytes[3], 8);
    // Nothing above sets this number, so an untouched header is written with it. The reader takes
    // a key block into account from this format date on, as the reader tests show.
    EXPECT_EQ(At<std::int32_t>(bytes, 4), 20170811);
    EXPECT_EQ(At<std::int32_t>(bytes, 8), 0x1111);
    EXPECT_EQ(At<std::int32_t>(bytes, 12), 0x2222);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "US4MD81M", 8), 0);  // a 12-character name keeps 8 bytes
    EXPECT_EQ(At<std::uint16_t>(bytes, 24), 3);
    EXPECT_EQ(At<std::uint16_t>(bytes, 26), 65535);
    EXPECT_EQ(std::memcmp(bytes.data() + 28, "20240102", 8), 0);
    // memcmp does not stop at a zero byte, so the four filler bytes are compared as well.
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "2023\0\0\0\0", 8), 0);  // shorter texts are zero-filled
    EXPECT_EQ(At<std::int32_t>(bytes, 44), 17);
    EXPECT_EQ(At<std::int32_t>(bytes, 48), 12);
    EXPECT_EQ(At<std::int32_t>(bytes, 52), 80000);
    EXPECT_EQ(At<std::int32_t>(bytes, 56), 10);
    EXPECT_EQ(At<double>(bytes, 60), -1.5);
    EXPECT_EQ(At<double>(bytes, 68), -2.5);
    EXPECT_EQ(At<double>(bytes, 76), 3.5);
    EXPECT_EQ(At<double>(bytes, 84), 4.5);
    EXPECT_EQ(At<std::int32_t>(bytes, 92), 7);
    EXPECT_EQ(At<std::int32_t>(bytes, 96), 9);
    EXPECT_EQ(At<std::int32_t>(bytes, 100), 0x3333);
    EXPECT_EQ(At<std::uint16_t>(bytes, 104), 550);
    EXPECT_EQ(bytes[106], 4);
    // Byte 107 is filler written as 0. It follows the one-byte usage field and puts the CRC at
    // offset 108.
    EXPECT_EQ(bytes[107], 0);
    EXPECT_EQ(At<std::uint32_t>(bytes, 108), 0xDEADBEEFu);
    EXPECT_EQ(At<std::int32_t>(bytes, 112), 0x4444);
    EXPECT_EQ(At<std::int32_t>(bytes, 116), 1);  // one byte and three zero bytes

    OecHeader back;
    ASSERT_TRUE(DecodeOecHeader(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.name, header.name);
    EXPECT_EQ(back.extent, header.extent);
    EXPECT_EQ(back.keyBlockOffset, 0x4444);
    // One byte less than the full 120 must be refused, since the projection field reaches up to
    // the last byte.
    EXPECT_FALSE(DecodeOecHeader(bytes.data(), 119, back));
    bytes[0] = 'X';
    EXPECT_FALSE(DecodeOecHeader(bytes.data(), bytes.size(), back));
}

// Each padded field takes exactly 8 bytes: shorter text is filled with zeros and longer text is
// cut. A text of 8 or more characters therefore has no terminating zero, and a reader must stop at
// the width of the field.
TEST(OecLayout, PaddedTextFields)
{
    std::vector<std::uint8_t> bytes;
    AppendPadded8("ABCDE", bytes);
    AppendPadded8("ABCDEFGHIJKL", bytes);
    AppendPadded8("", bytes);
    const std::vector<std::uint8_t> expected = {'A', 'B', 'C', 'D', 'E', 0, 0, 0, 'A', 'B', 'C', 'D',
                                                'E', 'F', 'G', 'H', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(OecLayout, DescriptorBytesAndCrc)
{
    OecDescriptor descriptor;
    descriptor.classCode = 129;
    descriptor.ruleA = 3;
    descriptor.ruleB = -1;
    descriptor.scamin = 22000;
    descriptor.box = {-10, -20, 30, 40};
    descriptor.rootOffset = 0x01020304;
    descriptor.rootKind = kOecKindSoundings;
    descriptor.rootCount = 8;
    descriptor.prim = 1;
    descriptor.grup = 2;
    std::vector<std::uint8_t> bytes;
    AppendOecDescriptor(descriptor, bytes);
    // The 40 bytes are six 4-byte groups of numbers and offsets with the 16-byte box among them,
    // then four single bytes. SCAMIN 22000 is 0x55F0, stored as F0 55 00 00, and the root offset
    // 0x01020304 is stored as 4 3 2 1.
    const std::vector<std::uint8_t> expected = {
        129, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x55, 0, 0,  // class, A, B, SCAMIN
        0xF6, 0xFF, 0xFF, 0xFF, 0xEC, 0xFF, 0xFF, 0xFF, 30, 0, 0, 0, 40, 0, 0, 0,  // box
        4, 3, 2, 1, 3, 8, 1, 2};  // root offset, kind, count, PRIM, GRUP
    EXPECT_EQ(bytes, expected);
    const OecDescriptor back = DecodeOecDescriptor(bytes.data());
    // Neither descriptor sorting before the other means they are equal in the fields of the order.
    // The root offset is not among those, so it is compared separately.
    EXPECT_FALSE(OecDescriptorLess(back, descriptor) || OecDescriptorLess(descriptor, back));
    EXPECT_EQ(back.box, descriptor.box);
    EXPECT_EQ(back.rootOffset, descriptor.rootOffset);

    // The CRC is zlib's CRC-32 of ISO 3309: its check value, and chaining record by record.
    const char* check = "123456789";
    EXPECT_EQ(OecCrc32(0, reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
    std::vector<std::uint8_t> two = bytes;
    two.insert(two.end(), bytes.begin(), bytes.end());
    // The CRC of the bytes so far is passed as the first argument of the next call, with 0 to
    // start. Two calls over 40 bytes each must equal one call over 80, which allows a running CRC
    // over the descriptors.
    EXPECT_EQ(OecCrc32(OecCrc32(0, bytes.data(), 40), bytes.data(), 40), OecCrc32(0, two.data(), 80));
    // No bytes leave the start value unchanged, so a cell without descriptors has the CRC 0.
    EXPECT_EQ(OecCrc32(0, nullptr, 0), 0u);
}

TEST(OecLayout, DescriptorOrder)
{
    OecDescriptor a;
    OecDescriptor b;
    a.classCode = b.classCode = 42;
    // Compared as unsigned numbers, -5 would become 4294967291 and sort after 3.
    a.scamin = -5;  // signed comparison
    b.scamin = 3;
    EXPECT_TRUE(OecDescriptorLess(a, b));
    b.scamin = a.scamin;
    // Held in a signed byte, 200 would become -56 and sort before 1.
    a.prim = 200;  // unsigned comparison
    b.prim = 1;
    EXPECT_TRUE(OecDescriptorLess(b, a));
    a.prim = b.prim;
    a.rootOffset = 99;  // not part of the order
    EXPECT_FALSE(OecDescriptorLess(a, b) || OecDescriptorLess(b, a));
}

TEST(OecLayout, EntryKindsAndSizes)
{
    // The entry kind follows from the class and the primitive together. Class 129 has sounding
    // entries of 17 bytes when its primitive is 1, but ordinary line entries when it is 2. The
    // primitive 255 gives the same kind as 3, the area kind.
    struct Case {
        std::int32_t classCode;
        std::uint8_t prim;
        std::uint8_t kind;
        std::int32_t size;
    };
    for (const Case& c : {Case{75, 1, 2, 13}, Case{129, 1, 3, 17}, Case{129, 2, 4, 24}, Case{42, 2, 4, 24},
                          Case{42, 3, 5, 24}, Case{42, 255, 5, 24}}) {
        // The cast to int prints the primitive as a number; streamed as a std::uint8_t it would
        // come out as a character.
        EXPECT_EQ(OecEntryKind(c.classCode, c.prim), c.kind) << c.classCode << "/" << int(c.prim);
        EXPECT_EQ(OecEntrySize(c.classCode, c.prim), c.size) << c.classCode << "/" << int(c.prim);
    }
}

TEST(OecLayout, NodeAndEntryRecords)
{
    std::vector<std::uint8_t> bytes;
    AppendOecNodeEntry({{1, 2, 3, 4}, 0x0A0B0C0D, 7}, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 7}));
    // A full node is one kind byte and 8 entries of 21 bytes: 1 + 8 * 21 = 169. An entry is a box
    // of 16 bytes, an offset of 4 and a count of 1.
    EXPECT_EQ(OecNodeRecordSize(8), 169);

    bytes.clear();
    AppendOecPointEntry({-1, 2, 0x35, 300}, bytes);
    // The flag byte stands before the offset, so the offset starts at byte 9 and is not aligned.
    // Its value 300 is 0x012C, stored as 44, 1, 0, 0.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x35, 44, 1, 0, 0}));
    const OecPointEntry point = DecodeOecPointEntry(bytes.data());
    EXPECT_EQ(point.x, -1);
    EXPECT_EQ(point.offset, 300);

    bytes.clear();
    AppendOecSoundingEntry({5, 6, 125, 0xC2, 400}, bytes);
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(At<std::int32_t>(bytes, 8), 125);
    EXPECT_EQ(bytes[12], 0xC2);
    EXPECT_EQ(At<std::int32_t>(bytes, 13), 400);

    bytes.clear();
    AppendOecExtentEntry({{1, 2, 3, 4}, 500, 44}, bytes);
    ASSERT_EQ(bytes.size(), 24u);
    const OecExtentEntry extent = DecodeOecExtentEntry(bytes.data());
    EXPECT_EQ(extent.box, (IntRect{1, 2, 3, 4}));
    EXPECT_EQ(extent.offset, 500);
    EXPECT_EQ(extent.size, 44);
}

TEST(OecLayout, GeometryBlocks)
{
    // A line of 4 edges: count, header flag, 4 edge flags, 3 zero bytes, 4 references.
    std::vector<std::uint8_t> bytes;
    AppendOecGeometryBlock(0x30, {0x21, 0x02, 0x10, 0x03}, {{100, 16}, {200, 24}, {300, 8}, {400, 32}}, nullptr, bytes);
    // The header flag and the edge flags are filled up together to a multiple of 4, so the
    // references start aligned. With 4 edges that is 1 + 4 = 5 bytes, rounded to 8, and the block
    // takes 4 + 8 + 4 * 8 = 44 bytes.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(OecLineBlockSize(4), 44);
    EXPECT_EQ(At<std::int32_t>(bytes, 0), 4);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 12)),
              (std::vector<std::uint8_t>{0x30, 0x21, 0x02, 0x10, 0x03, 0, 0, 0}));
    EXPECT_EQ(At<std::int32_t>(bytes, 12), 100);
    EXPECT_EQ(At<std::int32_t>(bytes, 40), 32);

    // Flag part sizes: 3 edges fit in 4 bytes, none in 4 bytes.
    EXPECT_EQ(OecLineBlockSize(3), 32);
    EXPECT_EQ(OecLineBlockSize(0), 8);
    // A count read from a damaged file near the 32-bit limit gives a size past any block, never
    // a wrapped small one that would pass the reader's length check.
    constexpr std::int32_t huge = 2147483646;
    // The flag part is 1 + 2147483646 bytes, rounded up to 2147483648, and the 4-byte count before
    // it gives 2147483652. That no longer fits in a signed 32-bit number, so the size functions
    // have to compute in 64 bits.
    EXPECT_EQ(OecEdgeRefsOffset(huge), 8 + std::int64_t{2147483644});
    EXPECT_EQ(OecLineBlockSize(huge), 8 + std::int64_t{2147483644} + 8 * std::int64_t{huge});
    EXPECT_GT(OecAreaBlockSize(huge, huge), OecLineBlockSize(huge));
    bytes.clear();
    AppendOecGeometryBlock(0, {}, {}, nullptr, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));

    // An area of one ring has a ring count of 1 and no ring sizes; two rings add their sizes.
    const std::vector<std::int32_t> oneRing = {3};
    bytes.clear();
    // A non-null ring list makes the block an area. The ring count follows the line part: 32 bytes
    // for 3 edges, then 4 for the count, 36 in all. Two rings add 4 bytes each for their sizes and
    // give 44.
    AppendOecGeometryBlock(0, {0, 0, 0}, {{1, 8}, {2, 8}, {3, 8}}, &oneRing, bytes);
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(OecAreaBlockSize(3, 1), 36);
    EXPECT_EQ(At<std::int32_t>(bytes, 32), 1);
    const std::vector<std::int32_t> twoRings = {2, 1};
    bytes.clear();
    AppendOecGeometryBlock(0, {0, 0, 0}, {{1, 8}, {2, 8}, {3, 8}}, &twoRings, bytes);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(OecAreaBlockSize(3, 2), 44);
    EXPECT_EQ(At<std::int32_t>(bytes, 36), 2);
    EXPECT_EQ(At<std::int32_t>(bytes, 40), 1);
}

TEST(OecLayout, RuleRecordsAreDecodedWithinTheTable)
{
    std::vector<std::uint8_t> table;
    // A rule record has a head of three single bytes and a 4-byte viewing group, then a 4-byte
    // length at offset 7, then the instructions. The first record takes 11 + 3 = 14 bytes and the
    // second, without instructions, 11.
    AppendOecRuleHead(5, 1, 2, 26220, table);
    AppendLE(table, std::int32_t{3});
    table.insert(table.end(), {9, 8, 7});
    AppendOecRuleHead(6, 0, 4, -1, table);
    AppendLE(table, std::int32_t{0});
    ASSERT_EQ(table.size(), 25u);

    // The position is both input and output. A successful call moves it past the record, so
    // repeated calls walk the table until one fails at its end; a failed call leaves it where it
    // was.
    std::size_t position = 0;
    OecRuleRecord record;
    ASSERT_TRUE(DecodeOecRuleRecord(table.data(), table.size(), position, record));
    EXPECT_EQ(record.displayPriority, 5);
    EXPECT_EQ(record.radarFlag, 1);
    EXPECT_EQ(record.displayCategory, 2);
    EXPECT_EQ(record.viewingGroup, 26220);
    EXPECT_EQ(record.instructionSize, 3);
    EXPECT_EQ(record.instructions[0], 9);
    EXPECT_EQ(position, 14u);
    ASSERT_TRUE(DecodeOecRuleRecord(table.data(), table.size(), position, record));
    EXPECT_EQ(record.viewingGroup, -1);
    EXPECT_EQ(position, 25u);
    EXPECT_FALSE(DecodeOecRuleRecord(table.data(), table.size(), position, record));

    // A list running past the table, a negative length and a cut head are refused in place.
    for (std::int32_t length : {4, -1, 0x7FFFFFFF}) {
        std::vector<std::uint8_t> bad = table;
        std::memcpy(bad.data() + 7, &length, 4);
        position = 0;
        // Taking off 11 bytes leaves the first record alone, 14 bytes. Without that, a length of 4
        // would reach into the second record and still lie within the table.
        EXPECT_FALSE(DecodeOecRuleRecord(bad.data(), bad.size() - 11, position, record)) << length;
        EXPECT_EQ(position, 0u);
    }
    position = 0;
    // Ten bytes end inside the length field, which takes bytes 7 to 10.
    EXPECT_FALSE(DecodeOecRuleRecord(table.data(), 10, position, record));
}

TEST(OecLayout, KeyBlock)
{
    std::vector<std::uint8_t> bytes;
    // The head is 8 zero bytes and four 4-byte counts, so entries start at offset 24 and take 12
    // bytes each. It writes the counts as given and does not compare them with the entries that
    // follow.
    AppendOecKeyBlockHead({1, 0, 2, 3}, bytes);
    AppendOecKeyEntry({0x0002000100000064ULL, 0x12345678}, bytes);  // FIDN 100, FIDS 1, AGEN 2
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8)), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(DecodeOecKeyCounts(bytes.data()), (OecKeyCounts{1, 0, 2, 3}));
    // In little-endian order the lowest part of the key comes first, so the bytes read FIDN, FIDS,
    // AGEN although the hexadecimal literal shows them the other way round.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 24, bytes.end())),
              (std::vector<std::uint8_t>{100, 0, 0, 0, 1, 0, 2, 0, 0x78, 0x56, 0x34, 0x12}));
    const OecKeyEntry entry = DecodeOecKeyEntry(bytes.data() + 24);
    EXPECT_EQ(entry.key, 0x0002000100000064ULL);
    EXPECT_EQ(entry.offset, 0x12345678);
}

TEST(OecLayout, BoxesOverlapOnlyWithAnInterior)
{
    const IntRect view{0, 0, 10, 10};
    EXPECT_TRUE(view.Overlaps({5, 5, 15, 15}));
    EXPECT_FALSE(view.Overlaps({10, 0, 20, 10}));  // touching along an edge
    EXPECT_FALSE(view.Overlaps({10, 10, 20, 20}));  // touching at a corner
    EXPECT_TRUE(view.Overlaps({-5, -5, 1, 1}));
    // The comparison is strict on both sides, 0 < 5 and 5 < 10, so a box without width or height
    // still overlaps when it lies inside. The index needs this, because the box of a single point
    // has no area.
    EXPECT_TRUE(view.Overlaps({5, 5, 5, 5}));    // a point box strictly inside
    EXPECT_FALSE(view.Overlaps({10, 5, 10, 5}));  // a point box on the edge
}

}  // namespace
}  // namespace Tavrik
