// What the chart library's tests share: catalogue entries and cells.cat images made by hand, and
// small chart cells written into a data folder with the header values and key block the library
// reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"
#include "store/chart_settings_link.h"
#include "tests/store/oec_test_cell.h"

namespace Tavrik::test {

inline CellEntry MakeEntry(const std::string& name, std::uint8_t band, std::int32_t scale, double minX, double minY,
                           double maxX, double maxY)
{
    CellEntry entry;
    entry.name = name;
    entry.band = band;
    entry.scale = scale;
    entry.extent[0] = minX;
    entry.extent[1] = minY;
    entry.extent[2] = maxX;
    entry.extent[3] = maxY;
    return entry;
}

// A cells.cat image of the entries as given (not sorted, duplicates kept).
inline std::vector<std::uint8_t> CatalogImage(const std::vector<CellEntry>& entries, std::uint8_t projection = 0,
                                              std::int32_t version = ChartLibrary::kCatalogVersion)
{
    std::vector<std::uint8_t> bytes = {'C', 'A', 'T', projection};
    AppendLE(bytes, version);
    AppendLE(bytes, static_cast<std::int32_t>(entries.size()));
    for (const CellEntry& entry : entries) AppendCellEntry(entry, bytes);
    return bytes;
}

// A cell with one empty area layer of `classCode` and, when `keys` is not empty, a key block
// whose groups (points, soundings, lines, areas) list the given feature keys, each naming a
// feature record of that key written into the cell (behind an empty geometry block for lines and
// areas, as the writer lays them out).
struct TestCellSpec {
    std::uint8_t band = 4;
    std::int32_t scale = 50000;
    double extent[4] = {0, 0, 1000, 1000};
    std::uint8_t projection = kOecProjectionEllipsoid;
    std::vector<std::pair<std::int32_t, std::uint8_t>> layers = {{42, kOecPrimArea}};
    std::array<std::vector<std::uint64_t>, kOecKeyGroups> keys;
};

// Where the records of a test cell's keys were written, by group and in the order they are listed.
using TestCellRecords = std::array<std::vector<std::int32_t>, kOecKeyGroups>;

inline std::vector<std::uint8_t> TestCellBytes(const TestCellSpec& spec, TestCellRecords* records = nullptr)
{
    OecTestCell cell(static_cast<std::int32_t>(spec.layers.size()));
    for (std::size_t i = 0; i < spec.layers.size(); ++i) {
        cell.descriptors[i].classCode = spec.layers[i].first;
        cell.descriptors[i].prim = spec.layers[i].second;
    }
    cell.header.usage = spec.band;
    cell.header.scale = spec.scale;
    for (int i = 0; i < 4; ++i) cell.header.extent[i] = spec.extent[i];
    cell.header.projection = spec.projection;
    OecKeyCounts counts{};
    std::vector<OecKeyEntry> entries;
    for (std::size_t group = 0; group < kOecKeyGroups; ++group) {
        counts[group] = static_cast<std::int32_t>(spec.keys[group].size());
        for (const std::uint64_t key : spec.keys[group]) {
            // A line's or an area's entry names its geometry block, which its record follows.
            constexpr std::size_t kLineKeys = 2;
            constexpr std::size_t kAreaKeys = 3;
            std::int32_t named = -1;
            if (group == kLineKeys || group == kAreaKeys) {
                const std::vector<std::int32_t> noRings;
                std::vector<std::uint8_t> block;
                AppendOecGeometryBlock(0, {}, {}, group == kAreaKeys ? &noRings : nullptr, block);
                named = cell.Append(block);
            }
            const std::int32_t record = cell.AppendFeature(key, {});
            entries.push_back({key, named >= 0 ? named : record});
            if (records != nullptr) (*records)[group].push_back(entries.back().offset);
        }
    }
    std::vector<std::uint8_t> block;
    AppendOecKeyBlockHead(counts, block);
    for (const OecKeyEntry& entry : entries) AppendOecKeyEntry(entry, block);
    cell.header.keyBlockOffset = cell.Append(block);
    return cell.Finish();
}

inline void WriteTestCell(const std::string& path, const TestCellSpec& spec = {}, TestCellRecords* records = nullptr)
{
    OecTestCell::Save(TestCellBytes(spec, records), path);
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The display settings a test gives the chart library: class display scales and hidden charts.
class FakeChartSettings final : public ChartSettingsLink {
public:
    ObjectScaleMap ObjectScales() override { return scales; }
    bool IsCellNameHidden(const std::string& name) override { return hidden.count(name) != 0; }
    ObjectScaleMap scales;
    std::set<std::string> hidden;
};

}  // namespace Tavrik::test
