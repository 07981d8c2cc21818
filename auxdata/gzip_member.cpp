/*
 * Wraps the compression helpers for one gzip member held in memory. InflateMember asks
 * InflateToVector first and, only when that gives 0, runs zlib a second time to tell a member with
 * no content from broken input.
 */
#include "auxdata/gzip_member.h"

#include "core/compression.h"

#include <zlib.h>

namespace Tavrik {

namespace {

// Window bits of a gzip member (15) with the gzip wrapper required (+16).
constexpr int kGzipWindowBits = 15 + 16;

// Whether the input is a complete gzip member whose content is empty.
bool IsEmptyMember(std::string_view member) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return false;
    std::uint8_t sink = 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    stream.avail_in = static_cast<uInt>(member.size());
    stream.next_out = &sink;
    stream.avail_out = 1;
    const int result = inflate(&stream, Z_FINISH);
    // One byte of room is enough to decide: a member with content writes to it and total_out is no
    // longer 0. The stream end shows that the trailer was reached and its checksum matched, and
    // avail_in of 0 that no bytes follow the member.
    const bool empty = result == Z_STREAM_END && stream.total_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    return empty;
}

}  // namespace

std::vector<std::uint8_t> GzipMember(const std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> out;
    z_stream stream{};
    if (!InitGzipDeflate(stream)) return out;
    const std::uint32_t size = DeflateToVector(stream, data, static_cast<std::int32_t>(length), out);
    out.resize(size);
    return out;
}

bool InflateMember(std::string_view member, std::vector<std::uint8_t>& out, std::size_t maxOutput) {
    out.clear();
    // The helper takes an int32 length, so a larger input is refused before the cast could change
    // its value.
    if (member.empty() || member.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const std::int32_t size = InflateToVector(reinterpret_cast<const std::uint8_t*>(member.data()),
                                              static_cast<std::int32_t>(member.size()), out, maxOutput);
    out.resize(static_cast<std::size_t>(size));
    return size > 0 || IsEmptyMember(member);
}

}  // namespace Tavrik
