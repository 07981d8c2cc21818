// Feeds arbitrary bytes to the readers of the web-map tile cache and of tile replies: the stored
// tile record, the HTTP date parser, the cache headers of a reply and the GCJ-02 exclusion file.
// The first byte chooses the reader. A record that decodes must encode back to the same bytes; a
// date that parses must format and parse back to the same second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/gcj02.h"
#include "net/http_cache_headers.h"
#include "net/tile_cache.h"

namespace {

// The last second that the four-digit years of HTTP dates can write (9999-12-31 23:59:59).
constexpr std::int64_t kLastWritableSecond = 253402300799;

void CheckRecord(const std::uint8_t* data, std::size_t size) {
    Tavrik::TileRecord record;
    if (!Tavrik::DecodeTileRecord(data, size, record)) return;
    const auto encoded = Tavrik::EncodeTileRecord(record);
    if (!encoded || encoded->size() != size || !std::equal(encoded->begin(), encoded->end(), data)) std::abort();
}

void CheckDate(std::string_view text) {
    const std::int64_t seconds = Tavrik::ParseHttpDate(text);
    if (seconds < 0 || seconds > kLastWritableSecond) return;
    if (Tavrik::ParseHttpDate(Tavrik::FormatHttpDate(seconds)) != seconds) std::abort();
}

// Lines "name: value" become the reply's headers.
void CheckHeaders(std::string_view text) {
    Tavrik::HttpHeaders headers;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) headers.emplace(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
        start = end + 1;
    }
    constexpr std::int64_t now = 1700000000;
    Tavrik::TileRecord record;
    Tavrik::ReadCacheHeaders(record, &headers, now);
    if (record.expiry <= now) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0: CheckRecord(data + 1, size - 1); break;
        case 1: CheckDate(text); break;
        case 2: CheckHeaders(text); break;
        default: Tavrik::LoadGcjExclusions(text); break;
    }
    return 0;
}
