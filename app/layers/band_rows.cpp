#include "app/layers/band_rows.h"

#include <algorithm>
#include <numeric>

namespace Tavrik {

std::vector<std::int32_t> BandTops(const std::vector<std::uint64_t>& rowWeights, std::int32_t bands)
{
    bands = std::max(1, bands);
    const auto rows = static_cast<std::int64_t>(rowWeights.size());
    const std::uint64_t total = std::accumulate(rowWeights.begin(), rowWeights.end(), std::uint64_t{0});
    std::vector<std::int32_t> tops(static_cast<std::size_t>(bands) + 1, static_cast<std::int32_t>(rows));
    tops[0] = 0;
    if (total == 0) {
        for (std::int32_t i = 1; i < bands; ++i) tops[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rows * i / bands);
        return tops;
    }
    // Band i begins at the first row before which at least i / bands of the work lies.
    std::uint64_t before = 0;  // the work on rows [0, row)
    std::int64_t row = 0;
    for (std::int32_t i = 1; i < bands; ++i) {
        // Compared as before * bands >= total * i, in 128 bits so that no weight can overflow.
        const unsigned __int128 share = static_cast<unsigned __int128>(total) * static_cast<unsigned>(i);
        while (row < rows && static_cast<unsigned __int128>(before) * static_cast<unsigned>(bands) < share)
            before += rowWeights[static_cast<std::size_t>(row++)];
        tops[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(row);
    }
    return tops;
}

}  // namespace Tavrik
