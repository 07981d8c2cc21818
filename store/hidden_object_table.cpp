// global.ftb: "FTB", a 0 byte, the int32 version, four int32 counts (points, soundings, lines,
// areas), then the four tables in that order, each in key order. A point, line or area entry is
// the 8-byte feature key, the class code and a position (20 bytes); a sounding entry is the key,
// an int32 position count p >= 1 and p positions of two int32.
#include "store/hidden_object_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "core/byte_buffer.h"
#include "store/data_file.h"
#include "store/oec_layout.h"

namespace Tavrik {
namespace {

constexpr std::size_t kHeadBytes = 8;
constexpr std::size_t kObjectBytes = 20;
constexpr std::size_t kSoundingHeadBytes = 12;
constexpr std::size_t kPositionBytes = 8;
constexpr char kMagic[3] = {'F', 'T', 'B'};

// The values index counts and the pointer arrays in both LoadBytes methods, and their order is the
// order of the tables in the file. Bytes has to write counts and tables in this same order.
enum Group { kPoints, kSoundings, kLines, kAreas };

// Walks a global.ftb image, handing each whole object to `object` (group, key, values) and each
// sounding entry to `sounding` (key, positions); false at the first damage.
template <typename Object, typename Sounding>
bool ParseHiddenObjects(const std::vector<std::uint8_t>& bytes, Object&& object, Sounding&& sounding)
{
    ByteCursor cursor(bytes.data(), bytes.size());
    const std::uint8_t* head = nullptr;
    // An older version is refused and a newer one accepted. The comparison and the version read
    // run only once Take has delivered the whole head.
    if (!cursor.Take(kHeadBytes, head) || std::memcmp(head, kMagic, sizeof kMagic) != 0 ||
        LoadLE<std::int32_t>(head + 4) < kHiddenObjectVersion)
        return false;
    std::array<std::int32_t, 4> counts{};
    for (std::int32_t& count : counts) {
        if (!cursor.TakeInt32(count) || count < 0) return false;
    }
    for (int group = kPoints; group <= kAreas; ++group) {
        // The shortest valid sounding entry holds one position: 12 + 8 = 20 bytes.
        const std::size_t smallest = group == kSoundings ? kSoundingHeadBytes + kPositionBytes : kObjectBytes;
        // Refuses an impossible count before the loop starts: with 50 bytes left, 50 / 20 = 2, so
        // a count of 3 fails. For soundings this is only a lower limit, as entries vary in length,
        // so each one is checked again below.
        if (static_cast<std::size_t>(counts[group]) > cursor.Remaining() / smallest) return false;
        for (std::int32_t i = 0; i < counts[group]; ++i) {
            const std::uint8_t* entry = nullptr;
            if (group != kSoundings) {
                cursor.Take(kObjectBytes, entry);  // the bound above guarantees the bytes
                object(group, FeatureKey::FromPacked(DecodeOecFeatureKey(entry)),
                       HiddenObject{LoadLE<std::int32_t>(entry + 8), LoadLE<std::int32_t>(entry + 12),
                                    LoadLE<std::int32_t>(entry + 16)});
                continue;
            }
            const std::uint8_t* positions = nullptr;
            if (!cursor.Take(kSoundingHeadBytes, entry)) return false;
            const std::int32_t pointCount = LoadLE<std::int32_t>(entry + 8);
            // The sign test comes first because a negative count would turn into a huge size_t.
            // The division then bounds the count before it is multiplied and before the list is
            // allocated.
            if (pointCount <= 0 || static_cast<std::size_t>(pointCount) > cursor.Remaining() / kPositionBytes ||
                !cursor.Take(pointCount * kPositionBytes, positions))
                return false;
            std::vector<IntPoint> list(static_cast<std::size_t>(pointCount));
            for (std::size_t p = 0; p < list.size(); ++p)
                list[p] = {LoadLE<std::int32_t>(positions + p * kPositionBytes),
                           LoadLE<std::int32_t>(positions + p * kPositionBytes + 4)};
            sounding(FeatureKey::FromPacked(DecodeOecFeatureKey(entry)), std::move(list));
        }
    }
    // Anything after the last table is left unread and does not count as damage.
    return true;
}

// Written little-endian in this order, the three fields form the same 8 bytes as the packed 64-bit
// key that FromPacked splits, with the id lowest.
void AppendKey(const FeatureKey& key, std::vector<std::uint8_t>& bytes)
{
    AppendLE(bytes, key.id);
    AppendLE(bytes, key.subdivision);
    AppendLE(bytes, key.agency);
}

void AppendObjects(const std::map<FeatureKey, HiddenObject>& map, std::vector<std::uint8_t>& bytes)
{
    // A std::map iterates in key order, which is the order the file format requires, so no sorting
    // is needed here.
    for (const auto& [key, object] : map) {
        AppendKey(key, bytes);
        AppendLE(bytes, object.classCode);
        AppendLE(bytes, object.x);
        AppendLE(bytes, object.y);
    }
}

}  // namespace

FeatureKey FeatureKey::FromPacked(std::uint64_t packed) noexcept
{
    // The casts cut off the higher bits: 0x0226000100000005 gives id 5, subdivision 1 and agency
    // 0x0226.
    return {static_cast<std::uint32_t>(packed), static_cast<std::uint16_t>(packed >> 32),
            static_cast<std::uint16_t>(packed >> 48)};
}

bool HiddenObjectTable::Load(const std::string& path) { return LoadBytes(ReadDataFile(path)); }

bool HiddenObjectTable::LoadBytes(const std::vector<std::uint8_t>& bytes)
{
    Clear();
    // The slot for soundings stays null and is never followed, because the parser hands that group
    // to the second callback. For a key that occurs twice in a table, the later entry wins.
    std::map<FeatureKey, HiddenObject>* const objects[4] = {&points, nullptr, &lines, &areas};
    const bool ok = ParseHiddenObjects(
        bytes, [&](int group, const FeatureKey& key, const HiddenObject& object) { (*objects[group])[key] = object; },
        [&](const FeatureKey& key, std::vector<IntPoint>&& list) { soundings[key] = std::move(list); });
    // The callbacks fill the maps while parsing goes on, so damage late in the file would
    // otherwise leave the earlier entries behind.
    if (!ok) Clear();
    return ok;
}

std::vector<std::uint8_t> HiddenObjectTable::Bytes() const
{
    // kMagic has no terminating zero, so three bytes are copied; the 0 pushed next brings the
    // version to offset 4, where the parser reads it.
    std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    bytes.push_back(0);
    AppendLE(bytes, kHiddenObjectVersion);
    for (std::size_t size : {points.size(), soundings.size(), lines.size(), areas.size()})
        AppendLE(bytes, static_cast<std::int32_t>(size));
    AppendObjects(points, bytes);
    for (const auto& [key, list] : soundings) {
        AppendKey(key, bytes);
        AppendLE(bytes, static_cast<std::int32_t>(list.size()));
        for (const IntPoint& position : list) {
            AppendLE(bytes, position.x);
            AppendLE(bytes, position.y);
        }
    }
    AppendObjects(lines, bytes);
    AppendObjects(areas, bytes);
    return bytes;
}

// The whole image is built in memory before the file is touched.
bool HiddenObjectTable::Save(const std::string& path) const { return ReplaceDataFile(path, Bytes()); }

void HiddenObjectTable::Clear() noexcept
{
    points.clear();
    soundings.clear();
    lines.clear();
    areas.clear();
}

HiddenObject& HiddenObjectTable::Entry(std::map<FeatureKey, HiddenObject>& map, const FeatureKey& key)
{
    // References into a std::map survive later insertions, so the result stays usable until its
    // own entry is erased or the map is cleared, as a load does.
    return map[key];
}

void HiddenObjectTable::AddPoints(const FeatureKey& key, const std::vector<IntPoint>& positions)
{
    // An entry without positions must not arise: the parser treats a position count of 0 as
    // damage, and the whole saved file would then fail to load.
    if (positions.empty()) return;
    std::vector<IntPoint> merged = positions;
    const auto existing = soundings.find(key);
    if (existing != soundings.end()) merged.insert(merged.end(), existing->second.begin(), existing->second.end());
    // std::unique removes only adjacent repeats, so equal positions have to be brought together
    // first.
    std::sort(merged.begin(), merged.end(), PositionLess{});
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    // With (1,1) and (2,2) stored, adding (2,2) and (3,3) merges to three positions and replaces
    // the list; adding (2,2) alone merges to two and leaves it as it was.
    if (existing == soundings.end() || merged.size() > existing->second.size()) soundings[key] = std::move(merged);
}

// Erasing an absent key does nothing, so callers need not know which map holds it. A sounding
// object loses its whole list, not single positions.
void HiddenObjectTable::RemoveAll(const std::set<FeatureKey>& keys)
{
    for (const FeatureKey& key : keys) {
        points.erase(key);
        soundings.erase(key);
        lines.erase(key);
        areas.erase(key);
    }
}

bool HiddenObjectIndex::Load(const std::string& path) { return LoadBytes(ReadDataFile(path)); }

// Uses the same parser as HiddenObjectTable, so both accept and refuse the same files; class codes
// and positions of whole objects are dropped.
bool HiddenObjectIndex::LoadBytes(const std::vector<std::uint8_t>& bytes)
{
    Clear();
    std::set<FeatureKey>* const keys[4] = {&points, nullptr, &lines, &areas};
    const bool ok = ParseHiddenObjects(
        bytes, [&](int group, const FeatureKey& key, const HiddenObject&) { keys[group]->insert(key); },
        [&](const FeatureKey& key, std::vector<IntPoint>&& list) { soundings[key] = std::move(list); });
    if (!ok) Clear();
    return ok;
}

// HiddenFeatureSet keeps pointers to the position vectors in soundings, so no such set may be used
// after this call or after a load, which begins with it.
void HiddenObjectIndex::Clear() noexcept
{
    points.clear();
    soundings.clear();
    lines.clear();
    areas.clear();
}

}  // namespace Tavrik
