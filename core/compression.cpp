// gzip buffers through zlib. Both directions write into the caller's vector from its start and
// grow it in fixed steps, so a vector that is reused keeps its storage between calls.
#include "core/compression.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace Tavrik {
namespace {

constexpr int kGzipLevel = 9;
// 15 window bits plus 16 select the gzip wrapper (header and CRC-32 trailer).
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kGzipMemoryLevel = 8;

std::size_t Written(const z_stream& stream, const std::vector<std::uint8_t>& out)
{
    return static_cast<std::size_t>(stream.next_out - out.data());
}

// Points the stream's output at the unused end of `out`, doubling it (never past `limit` bytes).
// False when the limit is reached.
bool GrowOutput(z_stream& stream, std::vector<std::uint8_t>& out, std::size_t limit)
{
    const std::size_t used = Written(stream, out);
    if (used >= limit) return false;
    const std::size_t grown = std::min(std::max(used + kCompressionGrowStep, used * 2), limit);
    out.resize(std::max(out.size(), grown));
    stream.next_out = out.data() + used;
    stream.avail_out = static_cast<uInt>(std::min(std::min(out.size(), limit) - used, std::size_t{UINT_MAX}));
    return true;
}

// Starts the output window at the beginning of `out`, at most `limit` bytes long.
void StartOutput(z_stream& stream, std::vector<std::uint8_t>& out, std::size_t limit)
{
    if (out.empty()) out.resize(std::min(kCompressionGrowStep, limit));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(std::min({out.size(), limit, std::size_t{UINT_MAX}}));
}

}  // namespace

bool InitGzipDeflate(z_stream& stream) noexcept
{
    std::memset(&stream, 0, sizeof stream);
    return deflateInit2(&stream, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemoryLevel, Z_DEFAULT_STRATEGY) ==
           Z_OK;
}

std::uint32_t DeflateToVector(z_stream& stream, const std::uint8_t* input, std::int32_t length,
                              std::vector<std::uint8_t>& out)
{
    // The result is a uint32, so the output may not pass what one can count.
    constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
    if (length < 0 || (input == nullptr && length > 0)) {
        deflateEnd(&stream);
        return 0;
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(length);
    StartOutput(stream, out, kLimit);
    while (true) {
        const int flush = stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_END) {
            const std::size_t written = Written(stream, out);
            return deflateEnd(&stream) == Z_OK ? static_cast<std::uint32_t>(written) : 0;
        }
        if (result != Z_OK || (stream.avail_out == 0 && !GrowOutput(stream, out, kLimit))) {
            deflateEnd(&stream);
            return 0;
        }
    }
}

GzipDeflater::GzipDeflater() noexcept : valid_(InitGzipDeflate(stream_)) {}

GzipDeflater::~GzipDeflater()
{
    if (valid_) deflateEnd(&stream_);
}

std::uint32_t GzipDeflater::Compress(const std::uint8_t* input, std::int32_t length, std::vector<std::uint8_t>& out)
{
    if (!valid_ || length < 0 || (input == nullptr && length > 0)) return 0;
    const uLong bound = deflateBound(&stream_, static_cast<uLong>(length));
    if (bound > std::numeric_limits<std::uint32_t>::max()) return 0;
    if (out.size() < bound) out.resize(bound);
    stream_.next_in = const_cast<Bytef*>(input);
    stream_.avail_in = static_cast<uInt>(length);
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(bound);
    // Output room of the bound lets one call finish the member.
    const bool finished = deflate(&stream_, Z_FINISH) == Z_STREAM_END;
    const auto written = static_cast<std::uint32_t>(stream_.total_out);
    valid_ = deflateReset(&stream_) == Z_OK;
    return finished ? written : 0;
}

std::int32_t InflateToVector(const std::uint8_t* input, std::int32_t length, std::vector<std::uint8_t>& out,
                             std::size_t maxOutput)
{
    if (input == nullptr || length <= 0) return 0;
    const std::size_t limit = std::min(maxOutput, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return 0;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(length);
    StartOutput(stream, out, limit);
    while (true) {
        // No Z_FINISH here: a complete member ends the stream before its input runs out, and a cut
        // one makes inflate report that it cannot progress, which ends the loop as a failure.
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            const std::size_t written = Written(stream, out);
            inflateEnd(&stream);
            return static_cast<std::int32_t>(written);
        }
        if (result != Z_OK || (stream.avail_out == 0 && !GrowOutput(stream, out, limit))) {
            inflateEnd(&stream);
            return 0;
        }
    }
}

}  // namespace Tavrik
