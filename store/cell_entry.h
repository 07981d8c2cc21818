// Tavrik::CellEntry: one entry of the chart catalogue, a chart cell (.oec) or a user-data source
// (.ode) of the data folder, and its form inside cells.cat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik {

inline constexpr std::uint8_t kCellKindOec = 0;
inline constexpr std::uint8_t kCellKindOde = 1;

struct CellEntry {
    std::uint8_t kind = kCellKindOec;
    std::uint8_t band = 0;     // usage band
    std::uint8_t hidden = 0;   // non-zero: never drawn
    std::uint8_t overlay = 0;  // set: never the covering chart when cells are thinned
    double extent[4] = {0, 0, 0, 0};  // Web-Mercator metres: min x, min y, max x, max y
    std::string name;          // file name without folder and extension; the catalogue key
    std::int32_t scale = 0;    // compilation scale denominator, compared as unsigned
    std::int32_t scaleMin = 0; // not drawn above this denominator; <= 0 no limit
    std::int32_t scaleMax = 0; // not drawn below this denominator; <= 0 no limit
    std::int32_t drawOrder = -1;  // explicit draw order, -1 none

    double Width() const noexcept { return extent[2] - extent[0]; }
    double Height() const noexcept { return extent[3] - extent[1]; }
};

// Bytes of an entry in cells.cat besides its name: four flag bytes, the extent, the name's length
// and the four int32 values.
inline constexpr std::size_t kCellEntryFixedBytes = 54;
// An entry is at most this long, so the longest name a catalogue can hold is 202 bytes.
inline constexpr std::size_t kCellEntryMaxBytes = 256;
inline constexpr std::size_t kCellNameMaxBytes = kCellEntryMaxBytes - kCellEntryFixedBytes;

// Appends the entry's int32 length and bytes; the name must be at most kCellNameMaxBytes long.
void AppendCellEntry(const CellEntry& entry, std::vector<std::uint8_t>& out);
// Decodes `size` entry bytes; false when the name's length does not fit inside them, or the name
// is not a data-folder name (IsDataFolderName).
bool DecodeCellEntry(const std::uint8_t* bytes, std::size_t size, CellEntry& entry);

}  // namespace Tavrik
