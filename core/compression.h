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

// Inflates one gzip member (a zlib or raw stream is an error) into `out` from its start, grown as
// in DeflateToVector. Returns the inflated size, 0 when the input is not a complete gzip member
// or would inflate to more than `maxOutput` bytes.
std::int32_t InflateToVector(const std::uint8_t* input, std::int32_t length, std::vector<std::uint8_t>& out,
                             std::size_t maxOutput = kMaxInflatedBytes);

}  // namespace Tavrik
