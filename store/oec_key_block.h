// Matching a chart cell's key block against its feature records. The key block lists, group by
// group (points, soundings, lines, areas), each located feature's key and the offset its index
// entries carry; the writer lists each group in file order. Hiding an object and reading a
// record both rely on an entry and its record agreeing, so a disagreement is damage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/oec_file.h"

namespace Tavrik {

inline constexpr std::size_t kOecPointKeyGroup = 0;
inline constexpr std::size_t kOecSoundingKeyGroup = 1;
inline constexpr std::size_t kOecLineKeyGroup = 2;
inline constexpr std::size_t kOecAreaKeyGroup = 3;

// The offset of the feature record that an entry of the group names: a point's or a sounding's
// record is at the entry's offset; a line's or an area's entry names its geometry block, which
// the record follows, sized by the block's own counts. -1 when the block cannot be read.
std::int64_t OecKeyedRecordOffset(const OecStream& stream, std::size_t group, std::int32_t offset);

// True when the record that the entry names carries the entry's key.
bool OecKeyEntryNamesItsRecord(const OecStream& stream, std::size_t group, const OecKeyEntry& entry);

// True when the cell has no key block, or its group lists `offset` with `key`. The entry is
// found by bisection over the group in the file, so a group out of file order does not find it.
bool OecKeyBlockLists(OECFile& cell, std::size_t group, std::int32_t offset, std::uint64_t key);

}  // namespace Tavrik
