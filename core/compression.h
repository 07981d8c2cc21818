// Whole-buffer gzip compression into growing byte vectors, for the workspace transfers, the
// chart-service payloads and the conversion-service transfers. Buffers carry one gzip member
// (RFC 1952 wrapper) around deflate data at level 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace Tavrik {

// Output vectors start at this many bytes and double whenever they are full, so that zlib runs
// on large output windows and a large result costs few calls.
inline constexpr std::size_t kCompressionGrowStep = 64 * 1024;

// Payloads from outside may be crafted to expand a thousandfold; inflating stops with a failure
// once the output would pass this many bytes. The largest payload the program receives whole
// (an auxiliary chart from the conversion service) is well below it, and it keeps the result
// within the int32 that callers expect.
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{512} << 20;

// Sets `stream` up for one gzip member: level 9, deflate method, window bits 15 + 16,
// memory level 8, default strategy. False when zlib refuses.
bool InitGzipDeflate(z_stream& stream) noexcept;

// Compresses the whole input with a stream set up by InitGzipDeflate, finishes and ends the
// stream. Writes into `out` from its start (earlier content is overwritten) and grows it when
// full (see kCompressionGrowStep); `out` keeps its grown size, so only the returned number of
// bytes is compressed data. Returns 0 on failure.
std::uint32_t DeflateToVector(z_stream& stream, const std::uint8_t* input, std::int32_t length,
                              std::vector<std::uint8_t>& out);

// A gzip compressor set up as InitGzipDeflate does, kept from one buffer to the next: between
// buffers the stream is reset rather than ended and set up again, which gives exactly the same
// bytes without allocating, faulting in and freeing its quarter megabyte of state for every
// buffer (a workspace upload compresses one such buffer per 100 KB of file). The compressor owns
// its state and releases it when destroyed; one thread uses it at a time.
class GzipDeflater {
public:
    GzipDeflater() noexcept;
    ~GzipDeflater();
    GzipDeflater(const GzipDeflater&) = delete;
    GzipDeflater& operator=(const GzipDeflater&) = delete;

    // False when zlib refused to set the stream up; Compress then always fails.
    bool Valid() const noexcept { return valid_; }

    // Compresses the whole input as one gzip member into `out` from its start, growing `out` to
    // zlib's bound for the input when it is smaller (it keeps its size, so only the returned
    // number of bytes is compressed data). Returns 0 on failure.
    std::uint32_t Compress(const std::uint8_t* input, std::int32_t length, std::vector<std::uint8_t>& out);

private:
    z_stream stream_{};
    bool valid_ = false;
};

// Inflates one gzip member (a zlib or raw stream is an error) into `out` from its start, grown as
// in DeflateToVector. Returns the inflated size, 0 when the input is not a complete gzip member
// or would inflate to more than `maxOutput` bytes.
std::int32_t InflateToVector(const std::uint8_t* input, std::int32_t length, std::vector<std::uint8_t>& out,
                             std::size_t maxOutput = kMaxInflatedBytes);

}  // namespace Tavrik
