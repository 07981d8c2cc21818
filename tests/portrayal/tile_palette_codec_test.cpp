// The tile palette codec's byte format, its round trip and every rule by which it rejects a stream.
#include "portrayal/tiles/tile_palette_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An image of 4-byte pixels whose values are given row by row.
Bytes Pixels32(const std::vector<std::uint32_t>& values) {
    Bytes bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Returns the stream cut to its real length. Encode reports 0 for an image it cannot code, so an
// empty result means refusal, which the tests below rely on.
Bytes Encoded(const TilePaletteCodec& codec, const Bytes& pixels) {
    Bytes out(codec.MaxStreamBytes());
    const std::int32_t n = codec.Encode(pixels.data(), out.data(), out.size());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A stream exactly one pixel long is the one-colour form, with neither codes nor a palette size
// byte. Decode returns the bytes of the whole image, here 64 per row × 16 rows = 1024.
TEST(TilePaletteCodec, UniformTileIsItsPixelValue) {
    const TilePaletteCodec codec(16, 16, 4, 64);
    const Bytes pixels = Pixels32(std::vector<std::uint32_t>(256, 0x80102030u));
    const Bytes stream = Encoded(codec, pixels);
    EXPECT_EQ(stream, (Bytes{0x30, 0x20, 0x10, 0x80}));

    Bytes decoded(codec.ImageBytes(), 0xEE);
    EXPECT_EQ(codec.Decode(stream.data(), stream.size(), decoded.data()), 1024);
    EXPECT_EQ(decoded, pixels);
}

TEST(TilePaletteCodec, RunCodesAndPaletteLayout) {
    // 1 × A, 2 × B (two 1-byte codes), 3 × A (counted in one byte), 300 × C (two bytes),
    // 70000 × B (three bytes): 1 + 2 + 2 + 3 + 4 = 12 code bytes, no padding, three entries.
    const std::uint32_t a = 0xFF0000FFu, b = 0xFF00FF00u, c = 0x00000000u;
    std::vector<std::uint32_t> values{a, b, b, a, a, a};
    values.insert(values.end(), 300, c);
    values.insert(values.end(), 70000, b);
    const TilePaletteCodec codec(static_cast<std::int32_t>(values.size()), 1, 4,
                                 static_cast<std::int32_t>(values.size() * 4));
    const Bytes stream = Encoded(codec, Pixels32(values));
    // The low six bits of a code are the palette index, the top two the number of count bytes that
    // follow, lowest byte first. So 0x40, 3 is index 0 three times; 0x82, 0x2C, 0x01 is index 2
    // for 0x012C = 300; 0xC1, 0x70, 0x11, 0x01 is index 1 for 0x011170 = 70000. The palette
    // follows in order of first appearance, and its size is the last byte.
    const Bytes expected{0x00, 0x01, 0x01, 0x40, 3,   0x82, 0x2C, 0x01, 0xC1, 0x70, 0x11, 0x01,
                         0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 3};
    EXPECT_EQ(stream, expected);
}

TEST(TilePaletteCodec, CodesArePaddedToThePixelSize) {
    // Two 1-byte codes, then two pad bytes before the 4-byte palette entries.
    const TilePaletteCodec codec(2, 1, 4, 8);
    const Bytes stream = Encoded(codec, Pixels32({1, 2}));
    EXPECT_EQ(stream, (Bytes{0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2}));
    // 16-bit pixels pad to a multiple of two.
    const TilePaletteCodec codec16(3, 1, 2, 6);
    const Bytes pixels16{7, 0, 7, 0, 9, 0};
    const Bytes stream16 = Encoded(codec16, pixels16);
    // Three codes and one pad byte, two 2-byte entries, then the size: 3 + 1 + 4 + 1 = 9 bytes.
    EXPECT_EQ(stream16, (Bytes{0, 0, 1, 0, 7, 0, 9, 0, 2}));
    Bytes decoded(6);
    EXPECT_EQ(codec16.Decode(stream16.data(), stream16.size(), decoded.data()), 6);
    EXPECT_EQ(decoded, pixels16);
}

TEST(TilePaletteCodec, AlternatingColoursCostOneBytePerPixel) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < 64; ++i) {
        values.push_back(i % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    const TilePaletteCodec codec(8, 8, 4, 32);
    const Bytes stream = Encoded(codec, Pixels32(values));
    // 64 codes need no padding; two 4-byte entries and the size byte follow, 73 bytes against 256
    // raw.
    ASSERT_EQ(stream.size(), 64u + 8u + 1u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(stream[i], i % 2);
    }
}

// A six-bit index reaches 0 to 63, hence the limit of 64 colours. The last 16 of the 80 pixels
// repeat colour 0, so overwriting one of them adds a 65th colour without losing any other.
TEST(TilePaletteCodec, SixtyFourColoursEncodeAndOneMoreDoesNot) {
    std::vector<std::uint32_t> values(80, 0xFF000000u);
    for (std::uint32_t i = 0; i < 64; ++i) {
        values[i] = 0xFF000000u | i;
    }
    const TilePaletteCodec codec(10, 8, 4, 40);
    const Bytes pixels = Pixels32(values);
    const Bytes stream = Encoded(codec, pixels);
    ASSERT_GT(stream.size(), 4u);
    EXPECT_EQ(stream.back(), 64);
    Bytes decoded(codec.ImageBytes());
    ASSERT_EQ(codec.Decode(stream.data(), stream.size(), decoded.data()), codec.ImageBytes());
    EXPECT_EQ(decoded, pixels);

    values[79] = 0x12345678u;
    EXPECT_TRUE(Encoded(codec, Pixels32(values)).empty());
}

// The capacity is checked against the worst case, not the actual need: this one-colour image would
// fit in 4 bytes, yet a buffer one byte short is refused.
TEST(TilePaletteCodec, RefusesAnOutputBufferBelowTheWorstCase) {
    const TilePaletteCodec codec(4, 4, 4, 16);
    const Bytes pixels(64, 1);
    Bytes out(codec.MaxStreamBytes() - 1);
    EXPECT_EQ(codec.Encode(pixels.data(), out.data(), out.size()), 0);
}

TEST(TilePaletteCodec, DecodedRowsGetZeroPadding) {
    const TilePaletteCodec codec(3, 2, 4, 16);
    // Rows hold 3 × 4 = 12 pixel bytes in a stride of 16. The source padding is zero, so whole
    // buffers can be compared, while the 0xAB fill below exposes padding that Decode left
    // unwritten.
    Bytes pixels(32, 0);
    const std::uint32_t values[] = {5, 6, 5, 6, 6, 6};
    for (int i = 0; i < 6; ++i) {
        std::memcpy(&pixels[(i / 3) * 16 + (i % 3) * 4], &values[i], 4);
    }
    const Bytes stream = Encoded(codec, pixels);
    Bytes decoded(32, 0xAB);
    ASSERT_EQ(codec.Decode(stream.data(), stream.size(), decoded.data()), 32);
    EXPECT_EQ(decoded, pixels);
    // The one-colour form pads too.
    const Bytes one{1, 2, 3, 4};
    std::fill(decoded.begin(), decoded.end(), 0xAB);
    ASSERT_EQ(codec.Decode(one.data(), one.size(), decoded.data()), 32);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Bytes(decoded.begin() + row * 16 + 12, decoded.begin() + row * 16 + 16), Bytes(4, 0));
    }
}

TEST(TilePaletteCodec, RejectsMalformedStreams) {
    // A 4 × 1 image of 4-byte pixels; the valid stream is "4 × index 0" and one entry.
    const TilePaletteCodec codec(4, 1, 4, 16);
    struct Case {
        const char* why;
        Bytes stream;
    };
    // The palette is found from the end: its start is the length - 1 - 4 × entries. That gives 9 -
    // 1 - 4 = 4 for the valid stream, 0 for "palette at offset 0" (no room for codes), -3 for
    // "palette before the start" and 3 for "not aligned". In the last case the codes end at byte 2
    // but the palette starts at 8, more than padding can explain.
    const Case cases[] = {
        {"empty", {}},
        {"a lone count byte", {1}},
        {"palette size 0", {0x40, 4, 0, 0, 9, 9, 9, 9, 0}},
        {"palette size 65", {0x40, 4, 0, 0, 9, 9, 9, 9, 65}},
        {"palette at offset 0", {9, 9, 9, 9, 1}},
        {"palette before the start", {9, 9, 9, 9, 9, 2}},
        {"palette start not aligned", {0x40, 4, 0, 9, 9, 9, 9, 1}},
        {"index equal to the palette size", {0x41, 4, 0, 0, 9, 9, 9, 9, 1}},
        {"count of zero", {0x40, 0, 0, 0, 9, 9, 9, 9, 1}},
        {"run beyond the image", {0x40, 5, 0, 0, 9, 9, 9, 9, 1}},
        {"count bytes reaching into the palette", {0, 0, 0, 0xC0, 9, 9, 9, 9, 1}},
        {"too few pixels", {0x40, 2, 0x40, 1, 9, 9, 9, 9, 1}},
        {"codes left over after the image", {0x40, 4, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 1}},
    };
    Bytes pixels(16);
    for (const Case& c : cases) {
        EXPECT_EQ(codec.Decode(c.stream.data(), c.stream.size(), pixels.data()), 0) << c.why;
    }
    // The control: it differs from "run beyond the image" only in its count, 4 instead of 5.
    const Bytes valid{0x40, 4, 0, 0, 9, 9, 9, 9, 1};
    EXPECT_EQ(codec.Decode(valid.data(), valid.size(), pixels.data()), 16);
    EXPECT_EQ(pixels, Bytes(16, 9));
}

TEST(TilePaletteCodec, RejectsFormatsItCannotCode) {
    const std::uint8_t stream[4] = {1, 2, 3, 4};
    Bytes pixels(64);
    // In turn: no width, a 3-byte pixel, a stride one byte short of the 16-byte row, and a
    // negative height. Four bytes would otherwise pass as a one-colour stream for 4-byte pixels.
    for (const TilePaletteCodec& codec : {TilePaletteCodec(0, 4, 4, 16), TilePaletteCodec(4, 4, 3, 16),
                                          TilePaletteCodec(4, 4, 4, 15), TilePaletteCodec(4, -1, 4, 16)}) {
        EXPECT_FALSE(codec.IsValid());
        EXPECT_EQ(codec.Decode(stream, 4, pixels.data()), 0);
        EXPECT_EQ(codec.Encode(pixels.data(), pixels.data(), pixels.size()), 0);
    }
}

TEST(TilePaletteCodec, RandomFewColourTilesRoundTrip) {
    // The stride leaves 8 bytes after each 256-byte row; they stay zero in the source because
    // Decode writes zeros there.
    const TilePaletteCodec codec(64, 48, 4, 264);
    // A fixed start value makes every run produce the same tiles.
    std::uint32_t state = 12345;
    for (int round = 0; round < 20; ++round) {
        Bytes pixels(codec.ImageBytes(), 0);
        std::uint32_t colour = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                state = state * 1664525u + 1013904223u;
                // The colour is redrawn for about 40 of 256 pixels, which gives runs of varied
                // length that may continue over a row's end.
                if ((state >> 24) < 40) {
                    // Round 19 draws from 21 colours; with the initial 0 that makes at most 22,
                    // well under 64, so encoding must succeed.
                    colour = 0xFF000000u | ((state >> 8) % (round + 2));
                }
                std::memcpy(&pixels[y * 264 + x * 4], &colour, 4);
            }
        }
        const Bytes stream = Encoded(codec, pixels);
        ASSERT_FALSE(stream.empty());
        Bytes decoded(codec.ImageBytes(), 0xCD);
        ASSERT_EQ(codec.Decode(stream.data(), stream.size(), decoded.data()), codec.ImageBytes());
        EXPECT_EQ(decoded, pixels) << "round " << round;
    }
}

}  // namespace
}  // namespace Tavrik
