// Where the bands of a frame drawn on several threads begin and end: each band gets about the
// same share of the drawing, wherever on the frame the drawing lies.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

// The rows at which `bands` bands of a frame of rowWeights.size() rows begin, followed by the
// row count: band i owns the rows [tops[i], tops[i + 1]). `rowWeights[r]` is the work that falls
// on row r. The bands split the total work as evenly as whole rows allow (a band may own no row
// at all); without any work they split the rows evenly.
std::vector<std::int32_t> BandTops(const std::vector<std::uint64_t>& rowWeights, std::int32_t bands);

}  // namespace Tavrik
