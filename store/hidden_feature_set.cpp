// Matching a cell's key block against the hidden objects, and the tests the portrayal engine
// makes while drawing.
#include "store/hidden_feature_set.h"

#include <cstdlib>

#include "store/hidden_object_table.h"
#include "store/oec_file.h"
#include "store/oec_key_block.h"

namespace Tavrik {

bool HiddenFeatureSet::Contains(std::uint8_t primitive, std::int32_t reference) const
{
    switch (primitive) {
    case kOecPrimPoint: return points.count(reference) != 0;
    case kOecPrimLine: return lines.count(reference) != 0;
    case kOecPrimArea: return areas.count(reference) != 0;
    default: return false;
    }
}

bool HiddenFeatureSet::MatchPoint(std::int32_t reference, const IntPoint& position) const
{
    const auto found = soundings.find(reference);
    if (found == soundings.end()) return false;
    for (const IntPoint& hidden : *found->second) {
        if (std::llabs(std::int64_t{hidden.x} - position.x) <= kSoundingTolerance &&
            std::llabs(std::int64_t{hidden.y} - position.y) <= kSoundingTolerance)
            return true;
    }
    return false;
}

bool OECFile::ResolveHiddenFeatures(OECFile& cell, const HiddenObjectIndex& index)
{
    cell.hiddenFeatures_.reset();
    if (index.Empty()) return true;
    OecKeyCounts counts{};
    std::vector<OecKeyEntry> entries;
    // The read checks the counts (none negative, all entries inside the file) before it sizes
    // anything for them.
    if (!cell.ReadKeyBlock(counts, entries)) return false;
    auto set = std::make_unique<HiddenFeatureSet>();
    // An entry names its record by position; the record there must carry the entry's key, or
    // hiding it would hide some other object. Only the entries of hidden keys are read.
    const auto namesItsRecord = [&](std::size_t group, const OecKeyEntry& entry) {
        if (OecKeyEntryNamesItsRecord(cell.Stream(), group, entry)) return true;
        cell.MarkDamaged();
        return false;
    };
    std::size_t at = 0;
    for (std::size_t group = kOecPointKeyGroup; group <= kOecAreaKeyGroup; ++group) {
        for (std::int32_t i = 0; i < counts[group]; ++i, ++at) {
            const FeatureKey key = FeatureKey::FromPacked(entries[at].key);
            const std::int32_t reference = entries[at].offset;
            const auto sounding = group == kOecSoundingKeyGroup ? index.soundings.find(key) : index.soundings.end();
            const bool hidden = (group == kOecPointKeyGroup && index.points.count(key)) ||
                                (group == kOecLineKeyGroup && index.lines.count(key)) ||
                                (group == kOecAreaKeyGroup && index.areas.count(key)) || sounding != index.soundings.end();
            if (!hidden || !namesItsRecord(group, entries[at])) continue;
            if (group == kOecPointKeyGroup) set->points.insert(reference);
            if (group == kOecLineKeyGroup) set->lines.insert(reference);
            if (group == kOecAreaKeyGroup) set->areas.insert(reference);
            if (group == kOecSoundingKeyGroup) set->soundings[reference] = &sounding->second;
        }
    }
    if (!set->Empty()) cell.hiddenFeatures_ = std::move(set);
    return true;
}

}  // namespace Tavrik
