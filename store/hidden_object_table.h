// The chart objects the user has hidden, kept in global.ftb in the data folder: the editing form
// Tavrik::HiddenObjectTable and the drawing copy Tavrik::HiddenObjectIndex that the open-cell
// cache holds.
//
// Objects are named by their feature key, which stays the same across cells and editions. Points,
// lines and areas are hidden whole; of a sounding object, only the listed single soundings.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

// A chart object's identity: FIDN, FIDS, AGEN, ordered in that order, all unsigned.
struct FeatureKey {
    std::uint32_t id = 0;
    std::uint16_t subdivision = 0;
    std::uint16_t agency = 0;

    // From the cell's packed form: FIDN in the low 32 bits, then FIDS, then AGEN.
    static FeatureKey FromPacked(std::uint64_t packed) noexcept;
    friend auto operator<=>(const FeatureKey&, const FeatureKey&) = default;
};

// What global.ftb keeps of a hidden point, line or area: its class and a position on it.
struct HiddenObject {
    std::int32_t classCode = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const HiddenObject&, const HiddenObject&) = default;
};

// Positions are ordered by x, then y.
struct PositionLess {
    bool operator()(const IntPoint& a, const IntPoint& b) const noexcept
    {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    }
};

inline constexpr char kHiddenObjectFileName[] = "global.ftb";
// The oldest file version this reader understands; later versions add nothing it reads.
inline constexpr std::int32_t kHiddenObjectVersion = 20170819;

class HiddenObjectTable {
public:
    // Replaces the four maps with the file's; any damage leaves them all empty.
    bool Load(const std::string& path);
    bool LoadBytes(const std::vector<std::uint8_t>& bytes);
    bool Save(const std::string& path) const;
    std::vector<std::uint8_t> Bytes() const;
    void Clear() noexcept;

    // The entry of the key in one of the three whole-object maps, inserted with zeros when new.
    static HiddenObject& Entry(std::map<FeatureKey, HiddenObject>& map, const FeatureKey& key);
    // Hides single soundings of a sounding object: the key's list becomes the sorted union of its
    // positions and the given ones when that adds anything.
    void AddPoints(const FeatureKey& key, const std::vector<IntPoint>& positions);
    // Unhides the objects of the given keys in every map.
    void RemoveAll(const std::set<FeatureKey>& keys);

    std::map<FeatureKey, HiddenObject> points;
    std::map<FeatureKey, std::vector<IntPoint>> soundings;
    std::map<FeatureKey, HiddenObject> lines;
    std::map<FeatureKey, HiddenObject> areas;
};

class HiddenObjectIndex {
public:
    // As HiddenObjectTable::Load, keeping only the keys (and the sounding positions).
    bool Load(const std::string& path);
    bool LoadBytes(const std::vector<std::uint8_t>& bytes);
    void Clear() noexcept;
    bool Empty() const noexcept { return points.empty() && soundings.empty() && lines.empty() && areas.empty(); }

    std::set<FeatureKey> points;
    std::map<FeatureKey, std::vector<IntPoint>> soundings;
    std::set<FeatureKey> lines;
    std::set<FeatureKey> areas;
};

}  // namespace Tavrik
