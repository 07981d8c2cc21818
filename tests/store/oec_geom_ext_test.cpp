// Geometry extension records: their byte forms and sizes, the nibble array of edge flags, and
// rebuilding them from bytes, including records whose counts run past their bytes.
#include "store/geom_ext.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// Encodes a record into an empty vector and returns the bytes. Since the vector starts empty, its
// size is what AppendTo wrote, so each test that goes through here also checks that EncodedSize
// agrees with the real encoding.
std::vector<std::uint8_t> Bytes(const GeomExtRecord& record)
{
    std::vector<std::uint8_t> bytes;
    record.AppendTo(bytes);
    EXPECT_EQ(bytes.size(), record.EncodedSize());
    return bytes;
}

TEST(OecGeomExt, ByteRecord)
{
    EXPECT_EQ(Bytes(GeomExtByte(1)), (std::vector<std::uint8_t>{1, 1}));
    // The temporary vector dies at the end of this statement, while back is examined afterwards,
    // so the record read must not refer to the bytes it came from. The length 2 is the type byte
    // and the value byte.
    const auto back = ReadGeomExtRecord(Bytes(GeomExtByte(0)).data(), 2);
    ASSERT_NE(back, nullptr);
    // The type is asserted rather than expected because the static_cast below is valid for this
    // type alone.
    ASSERT_EQ(back->type, kGeomExtByteType);
    EXPECT_EQ(static_cast<const GeomExtByte&>(*back).value, 0);
}

TEST(OecGeomExt, PointsRecord)
{
    GeomExtPoints record;
    record.pairs = {{10.0, kGeomExtMissing}, {330.0, 45.5}};
    const std::vector<std::uint8_t> bytes = Bytes(record);
    // Each pair takes two doubles, 16 bytes, after a head of one type byte and a 4-byte count: 2 *
    // 16 + 5 = 37.
    ASSERT_EQ(bytes.size(), 16u * 2 + 5);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(LoadLE<std::int32_t>(bytes.data() + 1), 2);
    EXPECT_EQ(LoadLE<double>(bytes.data() + 5), 10.0);
    // A missing value is stored as an ordinary double, 1.7e308, so it takes its 8 bytes like a
    // real one. Offset 13 is 5 + 8, the second half of pair 0; offset 29 is 5 + 16 + 8, the second
    // half of pair 1.
    EXPECT_EQ(LoadLE<double>(bytes.data() + 13), 1.7e308);
    EXPECT_EQ(LoadLE<double>(bytes.data() + 29), 45.5);
    const auto back = ReadGeomExtRecord(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<const GeomExtPoints&>(*back).pairs, record.pairs);
    EXPECT_TRUE(IsGeomExtMissing(static_cast<const GeomExtPoints&>(*back).pairs[0].second));
}

TEST(OecGeomExt, PairsRecord)
{
    GeomExtPairs record;
    record.flag = 1;
    record.values = {5.0, 12.5, 20.0};
    const std::vector<std::uint8_t> bytes = Bytes(record);
    // The head here is 6 bytes because the flag stands between the type byte and the count, which
    // moves the count to offset 2 and the third value to 6 + 2 * 8 = 22.
    ASSERT_EQ(bytes.size(), 8u * 3 + 6);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(LoadLE<std::int32_t>(bytes.data() + 2), 3);
    EXPECT_EQ(LoadLE<double>(bytes.data() + 6 + 16), 20.0);
    const auto back = ReadGeomExtRecord(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<const GeomExtPairs&>(*back).flag, 1);
    EXPECT_EQ(static_cast<const GeomExtPairs&>(*back).values, record.values);
}

TEST(OecGeomExt, FlagsRecordNibblesAndValues)
{
    // Five edges need three nibble bytes; the high half of the last one stays 0.
    GeomExtFlags record(5);
    ASSERT_EQ(record.nibbles.size(), 3u);
    record.SetNibble(0, kEdgeDepthContour | kEdgeDepthArea);
    record.SetNibble(1, kEdgeLand);
    record.SetNibble(3, kEdgeDepthArea);
    record.SetNibble(4, kEdgeWater);
    record.values = {10.0, kGeomExtMissing, 20.0};
    // The depth contour and depth area bits announce one value each, land and water none: edge 0
    // has both bits and edge 3 has one, which gives 3.
    EXPECT_EQ(record.CountValues(), 3);
    EXPECT_EQ(record.Nibble(1), kEdgeLand);
    EXPECT_EQ(record.Nibble(2), 0);

    const std::vector<std::uint8_t> bytes = Bytes(record);
    ASSERT_EQ(bytes.size(), 8u * 3 + 5 + 3);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(LoadLE<std::int32_t>(bytes.data() + 1), 5);
    EXPECT_EQ(bytes[5], 0x43);  // edge 0 low, edge 1 high
    EXPECT_EQ(bytes[6], 0x20);  // edge 2 low, edge 3 high
    EXPECT_EQ(bytes[7], 0x08);  // edge 4 low, nothing high
    EXPECT_EQ(LoadLE<double>(bytes.data() + 8), 10.0);
    EXPECT_EQ(LoadLE<double>(bytes.data() + 24), 20.0);

    const auto back = ReadGeomExtRecord(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    const auto& flags = static_cast<const GeomExtFlags&>(*back);
    EXPECT_EQ(flags.edgeCount, 5);
    EXPECT_EQ(flags.nibbles, record.nibbles);
    EXPECT_EQ(flags.values, record.values);
}

TEST(OecGeomExt, FlagsWithoutValueBitsCarryNoValues)
{
    GeomExtFlags record(4);
    record.SetNibble(2, kEdgeLand | kEdgeWater);
    EXPECT_EQ(record.CountValues(), 0);
    EXPECT_EQ(record.EncodedSize(), 5u + 2);
    GeomExtFlags none;
    // A negative edge count, as damaged bytes could give, must count as no edges.
    none.edgeCount = -3;
    EXPECT_EQ(none.CountValues(), 0);
}

TEST(OecGeomExt, DamagedRecordsGiveNone)
{
    GeomExtPairs pairs;
    pairs.values = {1.0, 2.0};
    std::vector<std::uint8_t> bytes = Bytes(pairs);
    EXPECT_EQ(ReadGeomExtRecord(bytes.data(), bytes.size() - 1), nullptr);  // a value cut short
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + 2, &huge, 4);
    EXPECT_EQ(ReadGeomExtRecord(bytes.data(), bytes.size()), nullptr);  // a count past the bytes

    GeomExtFlags flags(3);
    flags.SetNibble(0, kEdgeDepthContour);
    flags.values = {7.0};
    bytes = Bytes(flags);
    // The record is 5 + 2 + 8 = 15 bytes long. Dropping 8 leaves the head and both nibble bytes
    // whole, so the refusal must come from the value that the contour bit of edge 0 announces.
    EXPECT_EQ(ReadGeomExtRecord(bytes.data(), bytes.size() - 8), nullptr);  // announced value missing
    std::memcpy(bytes.data() + 1, &huge, 4);
    EXPECT_EQ(ReadGeomExtRecord(bytes.data(), bytes.size()), nullptr);  // nibbles past the bytes

    const std::uint8_t unknown[] = {9, 1, 2, 3};
    EXPECT_EQ(ReadGeomExtRecord(unknown, sizeof unknown), nullptr);
    EXPECT_EQ(ReadGeomExtRecord(unknown, 0), nullptr);
    const std::uint8_t shortByte[] = {1};
    EXPECT_EQ(ReadGeomExtRecord(shortByte, 1), nullptr);

    // A negative count reads as no values.
    const std::uint8_t negative[] = {2, 0xFF, 0xFF, 0xFF, 0xFF};
    // These five bytes are a complete points head, type 2 and the count -1 in little-endian order,
    // so this gives a record without pairs and not a null result.
    const auto back = ReadGeomExtRecord(negative, sizeof negative);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(static_cast<const GeomExtPoints&>(*back).pairs.empty());
}

}  // namespace
}  // namespace Tavrik
