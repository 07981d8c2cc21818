#include "core/compression.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempFolder;

// The compressed bytes of `input`, cut to the returned size.
Bytes Compress(const Bytes& input)
{
    z_stream stream;
    EXPECT_TRUE(InitGzipDeflate(stream));
    Bytes out;
    const std::uint32_t size = DeflateToVector(stream, input.data(), static_cast<std::int32_t>(input.size()), out);
    EXPECT_GT(size, 0u);
    out.resize(size);
    return out;
}

std::int32_t Inflate(const Bytes& input, Bytes& out, std::size_t limit = kMaxInflatedBytes)
{
    return InflateToVector(input.data(), static_cast<std::int32_t>(input.size()), out, limit);
}

// Varied bytes that compress a little but not much.
Bytes Sample(std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>((state >> 16) % 40 + 'A');
    }
    return bytes;
}

TEST(Compression, RoundTripsInputsOfManySizes)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024},
                                   std::size_t{1025}, std::size_t{100000}}) {
        const Bytes input = Sample(size);
        const Bytes packed = Compress(input);
        EXPECT_EQ(packed[0], 0x1F);  // the gzip magic
        EXPECT_EQ(packed[1], 0x8B);
        Bytes out;
        const std::int32_t inflated = Inflate(packed, out);
        ASSERT_EQ(inflated, static_cast<std::int32_t>(size));
        EXPECT_EQ(out.size() % kCompressionGrowStep, 0u);
        out.resize(static_cast<std::size_t>(inflated));
        EXPECT_EQ(out, input);
    }
}

// A kept compressor must give, buffer after buffer, exactly the bytes of a stream set up anew for
// each one: the service and the tests compare what was sent byte for byte. The cases mix sizes,
// empty input and bytes that do not compress (whose output passes the input's size).
TEST(Compression, KeptDeflaterGivesTheBytesOfAFreshStream)
{
    Bytes noise(100000);
    std::uint32_t state = 7;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    GzipDeflater deflater;
    ASSERT_TRUE(deflater.Valid());
    Bytes out;
    for (const Bytes& input : {Sample(102400), noise, Bytes{}, Sample(1), Bytes(200000, 'x'), Sample(5000), noise}) {
        const std::uint32_t size = deflater.Compress(input.data(), static_cast<std::int32_t>(input.size()), out);
        ASSERT_GT(size, 0u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + size), Compress(input)) << input.size() << " bytes";
    }
    EXPECT_EQ(deflater.Compress(noise.data(), -1, out), 0u);
    EXPECT_EQ(deflater.Compress(nullptr, 3, out), 0u);
    EXPECT_GT(deflater.Compress(noise.data(), 10, out), 0u);  // a refused call leaves it usable
}

TEST(Compression, ZerosGrowTheOutputInSteps)
{
    const Bytes zeros(1 << 20, 0);
    z_stream stream;
    ASSERT_TRUE(InitGzipDeflate(stream));
    Bytes packed;
    const std::uint32_t size = DeflateToVector(stream, zeros.data(), static_cast<std::int32_t>(zeros.size()), packed);
    ASSERT_GT(size, 0u);
    EXPECT_LT(size, 4096u);
    EXPECT_EQ(packed.size() % kCompressionGrowStep, 0u);
    EXPECT_GE(packed.size(), size);

    packed.resize(size);
    Bytes out;
    ASSERT_EQ(Inflate(packed, out), static_cast<std::int32_t>(zeros.size()));
    EXPECT_EQ(out.size(), zeros.size());  // a multiple of the step already
    EXPECT_EQ(out, zeros);
}

TEST(Compression, OverwritesTheVectorFromItsStart)
{
    const Bytes input = Sample(300);
    Bytes out(5000, 0xAA);
    z_stream stream;
    ASSERT_TRUE(InitGzipDeflate(stream));
    const std::uint32_t size = DeflateToVector(stream, input.data(), static_cast<std::int32_t>(input.size()), out);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(out.size(), 5000u);
    EXPECT_EQ(out[0], 0x1F);
    EXPECT_EQ(out[size], 0xAA);

    Bytes inflated(10, 0xBB);
    out.resize(size);
    ASSERT_EQ(Inflate(out, inflated), 300);
    inflated.resize(300);
    EXPECT_EQ(inflated, input);
}

TEST(Compression, CorruptCutAndForeignInputsFail)
{
    const Bytes input = Sample(5000);
    const Bytes packed = Compress(input);
    Bytes out;

    Bytes corrupt = packed;
    corrupt[packed.size() / 2] ^= 0xFF;
    EXPECT_EQ(Inflate(corrupt, out), 0);

    Bytes badCrc = packed;
    badCrc[packed.size() - 6] ^= 0x01;  // inside the CRC-32 of the trailer
    EXPECT_EQ(Inflate(badCrc, out), 0);

    EXPECT_EQ(Inflate(Bytes(packed.begin(), packed.end() - 4), out), 0);
    EXPECT_EQ(Inflate(Bytes(packed.begin(), packed.begin() + 10), out), 0);
    EXPECT_EQ(Inflate(Bytes{'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'}, out), 0);
    EXPECT_EQ(InflateToVector(nullptr, 10, out), 0);
    EXPECT_EQ(InflateToVector(packed.data(), 0, out), 0);

    // A zlib stream is no gzip member.
    Bytes zlibStream(compressBound(static_cast<uLong>(input.size())));
    uLongf zlibSize = zlibStream.size();
    ASSERT_EQ(compress(zlibStream.data(), &zlibSize, input.data(), input.size()), Z_OK);
    zlibStream.resize(zlibSize);
    EXPECT_EQ(Inflate(zlibStream, out), 0);

    z_stream stream;
    ASSERT_TRUE(InitGzipDeflate(stream));
    EXPECT_EQ(DeflateToVector(stream, input.data(), -1, out), 0u);
}

TEST(Compression, InflatingStopsAtTheOutputBound)
{
    // 64 MB of zeros pack into about 64 KB: the shape of a payload built to exhaust memory.
    const Bytes zeros(std::size_t{64} << 20, 0);
    const Bytes packed = Compress(zeros);
    ASSERT_LT(packed.size(), std::size_t{100} << 10);

    Bytes out;
    EXPECT_EQ(Inflate(packed, out, std::size_t{1} << 20), 0);
    EXPECT_LE(out.size(), std::size_t{1} << 20);

    EXPECT_EQ(Inflate(packed, out, zeros.size()), static_cast<std::int32_t>(zeros.size()));
    EXPECT_EQ(Inflate(packed, out, zeros.size() - 1), 0);
}

// Runs a shell command; false when it could not run or failed.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

TEST(Compression, AgreesWithTheGzipCommandInBothDirections)
{
    if (!Shell("command -v gzip >/dev/null 2>&1")) GTEST_SKIP() << "the gzip command is not installed";
    TempFolder scratch;
    const Bytes input = Sample(200000);

    // Ours to gzip -d.
    const Bytes packed = Compress(input);
    {
        std::ofstream(scratch.Path() / "ours.gz", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
    ASSERT_TRUE(Shell("gzip -d -f '" + (scratch.Path() / "ours.gz").string() + "'"));
    EXPECT_EQ(ReadAll(scratch.Path() / "ours"), input);

    // gzip (with a file name in its header) to ours.
    {
        std::ofstream(scratch.Path() / "theirs", std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    ASSERT_TRUE(Shell("gzip -9 -f '" + (scratch.Path() / "theirs").string() + "'"));
    const Bytes theirs = ReadAll(scratch.Path() / "theirs.gz");
    Bytes out;
    ASSERT_EQ(Inflate(theirs, out), static_cast<std::int32_t>(input.size()));
    out.resize(input.size());
    EXPECT_EQ(out, input);
}

}  // namespace
}  // namespace Tavrik
