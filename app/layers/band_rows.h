// Where the bands of a frame drawn on several threads begin and end: each band gets about the
// same share of the drawing, wherever on the frame the drawing lies; and which of them may draw
// straight into the frame instead of into a copy of its rows.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

// The rows at which `bands` bands of a frame of rowWeights.size() rows begin, followed by the
// row count: band i owns the rows [tops[i], tops[i + 1]). `rowWeights[r]` is the work that falls
// on row r. The bands split the total work as evenly as whole rows allow (a band may own no row
// at all); without any work they split the rows evenly.
std::vector<std::int32_t> BandTops(const std::vector<std::uint64_t>& rowWeights, std::int32_t bands);

// The rows [first, last) a band paints: its own and those of its neighbours that its paths reach.
struct BandReach {
    std::int32_t first = 0;
    std::int32_t last = 0;  // exclusive; first == last for a band that paints nothing
};

// Which bands draw straight into the frame, given the rows each band of a frame paints, in band
// order (both ends of each never below those of the band before, as bands' reaches are): bands
// whose reaches share no row, so that no two of them paint a row at the same time, chosen to
// cover the most rows. Every other band that paints draws into a copy of its reach, which is the
// memory the choice saves.
std::vector<bool> InPlaceBands(const std::vector<BandReach>& reaches);

}  // namespace Tavrik
