// The byte form of a catalogue entry.
#include "store/cell_entry.h"

#include "core/byte_buffer.h"
#include "store/data_folder_name.h"

namespace Tavrik {
namespace {

constexpr std::size_t kExtentOffset = 4;
constexpr std::size_t kNameOffset = 36;

}  // namespace

void AppendCellEntry(const CellEntry& entry, std::vector<std::uint8_t>& out)
{
    AppendLE(out, static_cast<std::int32_t>(kCellEntryFixedBytes + entry.name.size()));
    out.push_back(entry.kind);
    out.push_back(entry.band);
    out.push_back(entry.hidden);
    out.push_back(entry.overlay);
    for (double value : entry.extent) AppendLE(out, value);
    AppendString16(entry.name, out);
    AppendLE(out, entry.scale);
    AppendLE(out, entry.scaleMin);
    AppendLE(out, entry.scaleMax);
    AppendLE(out, entry.drawOrder);
}

bool DecodeCellEntry(const std::uint8_t* bytes, std::size_t size, CellEntry& entry)
{
    if (size < kCellEntryFixedBytes) return false;
    const std::size_t nameLength = LoadLE<std::uint16_t>(bytes + kNameOffset);
    if (kCellEntryFixedBytes + nameLength > size) return false;
    entry.kind = bytes[0];
    entry.band = bytes[1];
    entry.hidden = bytes[2];
    entry.overlay = bytes[3];
    for (std::size_t i = 0; i < 4; ++i) entry.extent[i] = LoadLE<double>(bytes + kExtentOffset + 8 * i);
    entry.name.assign(reinterpret_cast<const char*>(bytes + kNameOffset + 2), nameLength);
    // The name becomes a path in the data folder: one that leaves it is damage, never a file.
    if (!IsDataFolderName(entry.name)) return false;
    const std::uint8_t* values = bytes + kNameOffset + 2 + nameLength;
    entry.scale = LoadLE<std::int32_t>(values);
    entry.scaleMin = LoadLE<std::int32_t>(values + 4);
    entry.scaleMax = LoadLE<std::int32_t>(values + 8);
    entry.drawOrder = LoadLE<std::int32_t>(values + 12);
    return true;
}

}  // namespace Tavrik
