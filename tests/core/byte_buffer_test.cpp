/*
 * Checks the helpers that read and append strings behind a two-byte little-endian length, append
 * 32-bit integers and test one bit of a byte. The reader takes the start of a buffer, a position
 * that it advances and an end offset counted from that same start. The writers append to a vector
 * and return the number of bytes added. A refused string call must leave its output untouched.
 */
#include "core/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReadString16, ReadsOnlyWhatFitsBeforeTheEnd)
{
    struct Case {
        Bytes bytes;
        std::size_t start;
        bool ok;
        std::string text;
        // On success the start plus 2 plus the length, so 0 + 2 + 2 = 4 for "AB"; on failure still
        // the start.
        std::size_t position;
    };
    const Case cases[] = {
        {{0x03, 0x00, 0x41, 0x42}, 0, false, "unchanged", 0},
        {{0x02, 0x00, 0x41, 0x42}, 0, true, "AB", 4},
        {{0x00, 0x00}, 0, true, "", 2},
        {{0x41}, 0, false, "unchanged", 0},
        {{0x41, 0x00, 0x00}, 1, true, "", 3},
        {{0x41, 0x02}, 1, false, "unchanged", 1},
        {{0x02, 0x00, 0x41, 0x42}, 5, false, "unchanged", 5},  // a position past the end
        {{0x01, 0x01, 0x41, 0x42}, 0, false, "unchanged", 0},  // 257 bytes claimed, two present
    };
    for (const Case& c : cases) {
        // The non-empty seed tells a refused read, which keeps it, from a successful read of an
        // empty string, which clears it.
        std::string out = "unchanged";
        std::size_t position = c.start;
        EXPECT_EQ(ReadString16(c.bytes.data(), position, c.bytes.size(), out), c.ok);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(position, c.position);
    }
    std::string out;
    std::size_t position = 0;
    EXPECT_FALSE(ReadString16(nullptr, position, 4, out));
}

TEST(ReadString16, BoundedByTheRecordNotTheBuffer)
{
    // Two records of four bytes; the first claims three bytes and would run into the second.
    const Bytes buffer = {0x03, 0x00, 0x41, 0x42, 0x02, 0x00, 0x43, 0x44};
    std::string out;
    std::size_t position = 0;
    // The end is 4 although the buffer holds 8 bytes: 2 + 3 = 5 passes it, so the read must fail.
    EXPECT_FALSE(ReadString16(buffer.data(), position, 4, out));
    position = 4;
    EXPECT_TRUE(ReadString16(buffer.data(), position, buffer.size(), out));
    EXPECT_EQ(out, "CD");
}

TEST(AppendString16, LengthPrefixAndBytes)
{
    Bytes out = {0xEE};
    EXPECT_EQ(AppendString16("AB", out), 4u);
    EXPECT_EQ(AppendString16("", out), 2u);
    EXPECT_EQ(out, (Bytes{0xEE, 0x02, 0x00, 0x41, 0x42, 0x00, 0x00}));
}

TEST(AppendString16, RoundTripsUpToTheLongestStringAndRefusesLonger)
{
    const std::string longest(kMaxString16Bytes, 'x');
    Bytes out;
    ASSERT_EQ(AppendString16(longest, out), kMaxString16Bytes + 2);
    // Both length bytes at 0xFF make 65535, the largest value the prefix can hold.
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    std::string back;
    std::size_t position = 0;
    ASSERT_TRUE(ReadString16(out.data(), position, out.size(), back));
    EXPECT_EQ(back, longest);

    // Storing the low 16 bits of the length would cut the text; it is refused instead.
    Bytes refused = {0x01};
    EXPECT_EQ(AppendString16(std::string(kMaxString16Bytes + 1, 'y'), refused), 0u);
    EXPECT_EQ(refused, Bytes{0x01});
}

TEST(WriteInt32, LittleEndianBytes)
{
    Bytes out;
    EXPECT_EQ(WriteInt32(1, out), 4u);
    EXPECT_EQ(WriteInt32(-2, out), 4u);
    EXPECT_EQ(WriteInt32(0x12345678, out), 4u);
    EXPECT_EQ(out, (Bytes{0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}));
}

TEST(TestBit, EachBitOfAByte)
{
    EXPECT_TRUE(TestBit(0x80, 7));
    EXPECT_FALSE(TestBit(0x80, 6));
    EXPECT_TRUE(TestBit(0x01, 0));
    // Bit numbers outside 0 to 7 give false even when each bit is set.
    EXPECT_FALSE(TestBit(0xFF, 8));
    EXPECT_FALSE(TestBit(0xFF, -1));
}

}  // namespace
}  // namespace Tavrik
