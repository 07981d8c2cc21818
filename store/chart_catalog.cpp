// cells.cat: "CAT", the projection byte, the int32 version, the entry count, then each entry as
// an int32 length (1 to 256) and its bytes (store/cell_entry.h), in name order.
#include "store/chart_library.h"

#include <cstring>

#include "core/byte_buffer.h"
#include "core/file_system.h"
#include "store/data_file.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

constexpr char kMagic[3] = {'C', 'A', 'T'};
constexpr std::size_t kHeadBytes = 8;
constexpr std::size_t kProjectionByte = 3;
// The smallest entry: its length field and the fixed fields with an empty name.
constexpr std::size_t kSmallestEntry = 4 + kCellEntryFixedBytes;

}  // namespace

bool ChartLibrary::FailLoad()
{
    Reset();
    return false;
}

bool ChartLibrary::LoadCatalog()
{
    const std::string path = folder_ + kCatalogFileName;
    const std::vector<std::uint8_t> bytes = ReadDataFile(path);
    // A catalogue in sync that is no longer the workspace's copy (a byte changed, bytes added)
    // may still read, with charts moved or lost: it counts as damaged.
    const bool loaded = MatchesWorkspaceCopy(kCatalogFileName, bytes) ? LoadCatalogBytes(bytes) : FailLoad();
    catalogDamaged_ = !loaded && FileExists(path);
    return loaded;
}

bool ChartLibrary::LoadCatalogBytes(const std::vector<std::uint8_t>& bytes)
{
    Reset();
    ByteCursor cursor(bytes.data(), bytes.size());
    const std::uint8_t* head = nullptr;
    std::int32_t count = 0;
    if (!cursor.Take(kHeadBytes, head) || std::memcmp(head, kMagic, sizeof kMagic) != 0 || !cursor.TakeInt32(count))
        return FailLoad();
    SetProjectionFlag(head[kProjectionByte]);
    // The count is unsigned in the file; one the remaining bytes cannot hold is damage.
    const std::uint32_t entryCount = static_cast<std::uint32_t>(count);
    if (entryCount > cursor.Remaining() / kSmallestEntry) return FailLoad();
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        std::int32_t length = 0;
        const std::uint8_t* body = nullptr;
        if (!cursor.TakeInt32(length) || length < 1 || length > static_cast<std::int32_t>(kCellEntryMaxBytes) ||
            !cursor.Take(static_cast<std::size_t>(length), body))
            return FailLoad();
        auto entry = std::make_unique<CellEntry>();
        if (!DecodeCellEntry(body, static_cast<std::size_t>(length), *entry) || HasCell(entry->name)) return FailLoad();
        Insert(std::move(entry));
    }
    RebuildIndex();
    return true;
}

std::vector<std::uint8_t> ChartLibrary::CatalogBytes() const
{
    std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    bytes.push_back(static_cast<std::uint8_t>(projectionFlag_));
    AppendLE(bytes, kCatalogVersion);
    AppendLE(bytes, static_cast<std::int32_t>(entries_.size()));
    for (const auto& [name, entry] : entries_) AppendCellEntry(*entry, bytes);
    return bytes;
}

bool ChartLibrary::SaveCatalog() const
{
    return !catalogDamaged_ && ReplaceDataFile(folder_ + kCatalogFileName, CatalogBytes());
}

}  // namespace Tavrik
