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

std::vector<bool> InPlaceBands(const std::vector<BandReach>& reaches)
{
    // The best choice among the first k bands covers covered[k] rows; each band either stays out
    // of the best choice before it, or joins the best choice among the bands that end at or
    // above its first row (the reaches being in order, those are a run of the first bands).
    const std::size_t count = reaches.size();
    std::vector<std::int64_t> covered(count + 1, 0);
    std::vector<std::size_t> before(count, 0);  // the bands a chosen band k leaves open: [0, before[k])
    std::vector<bool> taken(count, false);      // whether band k is in the best choice of the first k + 1
    for (std::size_t k = 0; k < count; ++k) {
        const BandReach& reach = reaches[k];
        std::size_t open = k;
        for (; open > 0; --open) {
            const BandReach& above = reaches[open - 1];
            if (above.first < above.last && above.last <= reach.first) break;
        }
        before[k] = open;
        const std::int64_t with = reach.last - reach.first + covered[open];
        taken[k] = reach.last > reach.first && with > covered[k];
        covered[k + 1] = taken[k] ? with : covered[k];
    }
    std::vector<bool> inPlace(count, false);
    for (std::size_t k = count; k > 0;) {
        if (taken[k - 1]) {
            inPlace[k - 1] = true;
            k = before[k - 1];
        } else {
            --k;
        }
    }
    return inPlace;
}

}  // namespace Tavrik
