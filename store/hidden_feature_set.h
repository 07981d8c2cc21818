// Tavrik::HiddenFeatureSet: the features of one open cell that the user has hidden, named the way
// the portrayal engine meets them while drawing: points and soundings by the feature-record
// offset of their index entry, lines and areas by the edge-block offset of theirs.
//
// The sounding positions are not copied: they point into the open-cell cache's hidden-object
// index, which the cache replaces only after closing every cell.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {


class HiddenFeatureSet {
public:
    // A hidden single sounding matches a position within this many hundredths of a metre (one
    // metre) in x and in y: the positions the identify tools record are rounded.
    static constexpr std::int32_t kSoundingTolerance = 100;

    // Primitive 1 point, 2 line, 3 area; any other primitive is never hidden whole.
    bool Contains(std::uint8_t primitive, std::int32_t reference) const;
    // True when one of the hidden soundings of the sounding object is at the position.
    bool MatchPoint(std::int32_t reference, const IntPoint& position) const;
    bool Empty() const noexcept { return points.empty() && soundings.empty() && lines.empty() && areas.empty(); }

    std::set<std::int32_t> points;
    std::map<std::int32_t, const std::vector<IntPoint>*> soundings;
    std::set<std::int32_t> lines;
    std::set<std::int32_t> areas;
};

}  // namespace Tavrik
