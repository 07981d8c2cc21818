// The upload's chunks compressed on worker threads are byte for byte those of compressing each
// chunk in turn, in order, for any file size and first chunk, and a compressor given up early
// stops cleanly.
#include "cloud/chunk_compressor.h"

#include "core/byte_buffer.h"
#include "core/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kChunk = 102400;

std::vector<std::uint8_t> Sample(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525U + 1013904223U;
        bytes[i] = (i & 1) != 0 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>(i % 5);
    }
    return bytes;
}

// What the upload sent before: each chunk compressed on the calling thread, framed in order.
std::vector<std::uint8_t> OneByOne(const std::vector<std::uint8_t>& bytes, std::int64_t firstChunk)
{
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> packed;
    const auto size = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t offset = firstChunk * kChunk; offset < size; offset += kChunk) {
        z_stream stream{};
        EXPECT_TRUE(Tavrik::InitGzipDeflate(stream));
        const std::uint32_t length = Tavrik::DeflateToVector(
            stream, bytes.data() + offset, static_cast<std::int32_t>(std::min(kChunk, size - offset)), packed);
        Tavrik::AppendLE(out, length);
        out.insert(out.end(), packed.begin(), packed.begin() + length);
    }
    return out;
}

TEST(ChunkCompressor, GivesTheBytesOfCompressingEachChunkInTurnInBatchesJustOverTheLimit)
{
    const struct {
        std::size_t size;
        std::int64_t firstChunk;
    } cases[] = {{1, 0}, {2 * kChunk, 0}, {2 * kChunk + 1, 0}, {2 * kChunk + 1, 2}, {130 * kChunk + 77, 0},
                 {130 * kChunk + 77, 61}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = Sample(c.size);
        ChunkCompressor compressor(bytes.data(), static_cast<std::int64_t>(bytes.size()), kChunk, c.firstChunk);
        // A limit that a few compressed chunks pass: each batch ends with the chunk that passes it.
        const std::size_t limit = 3 * kChunk / 4;
        std::vector<std::uint8_t> out;
        std::vector<std::uint8_t> batch;
        std::int64_t taken = 0;
        while ((taken = compressor.AppendBatch(batch, limit)) > 0) {
            EXPECT_TRUE(batch.size() > limit || out.size() + batch.size() == OneByOne(bytes, c.firstChunk).size());
            out.insert(out.end(), batch.begin(), batch.end());
            batch.clear();
        }
        EXPECT_EQ(taken, 0);
        EXPECT_EQ(out, OneByOne(bytes, c.firstChunk)) << c.size << " bytes from chunk " << c.firstChunk;
    }
}

TEST(ChunkCompressor, StopsWhenGivenUpBeforeTheLastChunk)
{
    const std::vector<std::uint8_t> bytes = Sample(200 * kChunk);
    std::vector<std::uint8_t> out;
    {
        ChunkCompressor compressor(bytes.data(), static_cast<std::int64_t>(bytes.size()), kChunk, 0);
        ASSERT_EQ(compressor.AppendBatch(out, 0), 1);
    }
    const std::vector<std::uint8_t> all = OneByOne(bytes, 0);
    ASSERT_LE(out.size(), all.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin()));
}

}  // namespace
