// One gzip member as the conversion service exchanges them, with an empty member told apart
// from a broken one (InflateToVector gives 0 for both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Tavrik {

// The bytes as one gzip member (level 9); empty only when zlib fails.
std::vector<std::uint8_t> GzipMember(const std::uint8_t* data, std::size_t length);

// Inflates one whole gzip member into `out` (cut to the inflated size). False for input that is
// no complete gzip member or would inflate to more than `maxOutput` bytes.
bool InflateMember(std::string_view member, std::vector<std::uint8_t>& out, std::size_t maxOutput);

}  // namespace Tavrik
