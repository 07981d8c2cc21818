// The key block against the records; see oec_key_block.h.
#include "store/oec_key_block.h"

#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

constexpr std::int32_t kCountSize = 4;

}  // namespace

// Point and sounding entries already carry the record's offset. A line or area entry carries its
// geometry block's, so the block's size is worked out from its counts and added; -1 means a count
// was unreadable or out of range.
std::int64_t OecKeyedRecordOffset(const OecStream& stream, std::size_t group, std::int32_t offset)
{
    if (group == kOecPointKeyGroup || group == kOecSoundingKeyGroup) return offset;
    std::uint8_t count[kCountSize];
    if (!stream.ReadAt(offset, count, sizeof count)) return -1;
    const std::int64_t edges = LoadLE<std::int32_t>(count);
    // Bounding the count by the stream's size keeps a damaged value from inflating the size
    // computed below.
    if (edges < 0 || edges > stream.Size() / kOecEdgeRefSize) return -1;
    // OecLineBlockSize and OecAreaBlockSize in 64 bits, since the counts are not trusted here.
    std::int64_t size = 8 + (edges & ~std::int64_t{3}) + kOecEdgeRefSize * edges;
    if (group == kOecAreaKeyGroup) {
        if (!stream.ReadAt(offset + size, count, sizeof count)) return -1;
        const std::int64_t rings = LoadLE<std::int32_t>(count);
        if (rings < 0 || rings > edges) return -1;
        // The ring count takes 4 bytes, and sizes follow only for several rings: 3 rings add 16
        // bytes, one adds 4.
        size += kCountSize + (rings > 1 ? kCountSize * rings : 0);
    }
    return offset + size;
}

bool OecKeyEntryNamesItsRecord(const OecStream& stream, std::size_t group, const OecKeyEntry& entry)
{
    const std::int64_t record = OecKeyedRecordOffset(stream, group, entry.offset);
    std::uint8_t head[kCountSize + kOecFeatureKeySize];
    return record >= 0 && stream.ReadAt(record, head, sizeof head) &&
           LoadLE<std::int32_t>(head) >= kOecMinAttributeRecord && DecodeOecFeatureKey(head + kCountSize) == entry.key;
}

bool OecKeyBlockLists(OECFile& cell, std::size_t group, std::int32_t offset, std::uint64_t key)
{
    // Without a key block or a known group there is nothing to check against, so the record
    // passes.
    if (cell.KeyBlockOffset() <= 0 || group >= kOecKeyGroups) return true;
    const OecStream& stream = cell.Stream();
    std::uint8_t head[kOecKeyBlockHeadSize];
    if (!stream.ReadAt(cell.KeyBlockOffset(), head, sizeof head)) return false;
    const OecKeyCounts counts = DecodeOecKeyCounts(head);
    std::int64_t first = 0;
    // Groups lie back to back: with counts 3 and 5 ahead of it, group 2 starts at entry 8.
    for (std::size_t g = 0; g < group; ++g) first += counts[g];
    std::int64_t low = 0;
    std::int64_t high = counts[group];
    std::uint8_t bytes[kOecKeyEntrySize];
    // The halving relies on offsets ascending within the group; `high` is exclusive.
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::int64_t at = std::int64_t{cell.KeyBlockOffset()} + kOecKeyBlockHeadSize + kOecKeyEntrySize * (first + middle);
        if (!stream.ReadAt(at, bytes, sizeof bytes)) return false;
        const OecKeyEntry entry = DecodeOecKeyEntry(bytes);
        // The first match decides, so an offset must not repeat within a group.
        if (entry.offset == offset) return entry.key == key;
        if (entry.offset < offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return false;
}

}  // namespace Tavrik
