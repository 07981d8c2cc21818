// The rebuilding of a catalogue whose cells.cat did not load and that the workspace holds no
// other copy of (ReloadChartCatalog leaves one it does to the workspace, which fetches it). The
// damaged file is moved aside first, never overwritten, so the user can still hand it to someone
// who can mend it; the new catalogue keeps what the damaged one still says about the files that
// are there (hidden flags, scale limits, draw order), and catalogues every other cell and source
// of the folder as the top module adds unlisted charts, so no chart of the folder silently drops
// out of view. When the damaged file is the workspace's own copy (another editor synchronised it
// so), the rebuilt catalogue is this copy's change: fetching that copy again would only bring the
// same bytes back, and the next synchronisation puts the rebuilt one in its place.
#include "store/chart_library.h"

#include <algorithm>
#include <cstring>

#include "core/file_system.h"
#include "core/path.h"
#include "store/data_file.h"
#include "store/oec_file.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

constexpr char kMagic[3] = {'C', 'A', 'T'};
constexpr std::size_t kHeadBytes = 8;
constexpr std::size_t kProjectionByte = 3;

// Bands and scales of sources added without a catalogue entry: the base maps shipped with the
// program, and any other auxiliary chart.
constexpr std::uint8_t kBaseMapBand = 1;
constexpr std::int32_t kBaseMapScale = 100000000;
constexpr std::uint8_t kAuxiliaryBand = 6;
constexpr std::int32_t kAuxiliaryScale = 1000;

// The files of the folder with exactly that extension, as base names, in name order.
std::vector<std::string> FolderFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> paths;
    ListFiles(folder, "*." + extension, paths, false);
    std::vector<std::string> names;
    for (const std::string& path : paths)
        if (PathExtension(path) == extension) names.push_back(PathBaseName(path));
    std::sort(names.begin(), names.end());
    return names;
}

// How the message names the damaged file: the workspace's own copy by its place, as the user is
// told of a workspace chart that does not read.
std::string DamagedCatalogText(const CatalogRecovery& recovery)
{
    return recovery.workspaceCopy ? "工作空间中的海图索引文件 cells.cat 已损坏，无法读取，" : "海图索引文件cells.cat已损坏，";
}

std::string RecoveryMessage(const CatalogRecovery& recovery)
{
    const std::string damaged = DamagedCatalogText(recovery);
    if (!recovery.rebuilt) return damaged + "已另存为" + recovery.keptAs + "，保存海图索引失败！";
    return damaged + "已另存为" + recovery.keptAs + "，并按数据文件夹中的海图重建了索引（保留" +
           std::to_string(recovery.salvaged) + "项，补充" + std::to_string(recovery.added) + "项）" +
           (recovery.workspaceCopy ? "，下次同步时将以它替换工作空间中的索引。" : "。");
}

}  // namespace

std::vector<std::unique_ptr<CellEntry>> ChartLibrary::SalvageEntries(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::unique_ptr<CellEntry>> salvaged;
    ByteCursor cursor(bytes.data(), bytes.size());
    const std::uint8_t* head = nullptr;
    std::int32_t count = 0;
    if (!cursor.Take(kHeadBytes, head) || std::memcmp(head, kMagic, sizeof kMagic) != 0) return salvaged;
    SetProjectionFlag(head[kProjectionByte]);
    if (!cursor.TakeInt32(count)) return salvaged;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
        std::int32_t length = 0;
        const std::uint8_t* body = nullptr;
        if (!cursor.TakeInt32(length) || length < 1 || length > static_cast<std::int32_t>(kCellEntryMaxBytes) ||
            !cursor.Take(static_cast<std::size_t>(length), body))
            break;
        // The entry's length still frames it: one that does not decode is left out alone.
        auto entry = std::make_unique<CellEntry>();
        if (DecodeCellEntry(body, static_cast<std::size_t>(length), *entry)) salvaged.push_back(std::move(entry));
    }
    return salvaged;
}

void ChartLibrary::AddUnlistedFiles(CatalogRecovery& recovery)
{
    const std::vector<std::string> cells = FolderFiles(folder_, "oec");
    // Without a readable header the first cell decides between ellipsoid and sphere.
    if (entries_.empty() && !cells.empty()) {
        OECFile first;
        if (first.Open(folder_ + cells.front() + ".oec")) SetProjectionFlag(first.Header().projection);
    }
    for (const std::string& name : cells)
        if (!HasCell(name) && AddOecCell(name)) ++recovery.added;
    for (const std::string& name : FolderFiles(folder_, "ode")) {
        if (HasCell(name)) continue;
        const bool baseMap = name == "world" || name == "web";
        if (AddOdeSource(name, baseMap ? kBaseMapBand : kAuxiliaryBand, baseMap ? kBaseMapScale : kAuxiliaryScale))
            ++recovery.added;
    }
}

CatalogRecovery ChartLibrary::RecoverDamagedCatalog()
{
    CatalogRecovery recovery;
    if (!catalogDamaged_) return recovery;
    const std::string path = folder_ + kCatalogFileName;
    const std::vector<std::uint8_t> damaged = ReadDataFile(path);
    recovery.workspaceCopy = IsInSyncWorkspaceFile(path) && MatchesWorkspaceCopy(kCatalogFileName, damaged);
    recovery.keptAs = KeepDamagedDataFile(path);
    if (recovery.keptAs.empty()) {
        recovery.message = DamagedCatalogText(recovery) + "且无法另存，索引未重建。为了保证数据完整性请退出编辑恢复数据！";
        return recovery;
    }
    // Recorded before the rebuilt file is written: still listed as the workspace's copy, it would
    // count as damaged at the next start, which would set it aside and fetch that copy again.
    if (recovery.workspaceCopy && !RecordRebuiltWorkspaceFile(kCatalogFileName)) {
        // Put back where it was; should that fail too, the user is told where it lies instead.
        const bool putBack = MoveDataFile(folder_ + recovery.keptAs, path);
        recovery.message = DamagedCatalogText(recovery) + (putBack ? "" : "已另存为" + recovery.keptAs + "，") +
                           "文件列表无法保存，索引未重建。";
        if (putBack) recovery.keptAs.clear();
        return recovery;
    }
    catalogDamaged_ = false;

    Reset();
    for (auto& entry : SalvageEntries(damaged)) {
        const char* extension = entry->kind == kCellKindOec ? ".oec" : ".ode";
        if (HasCell(entry->name) || !FileExists(folder_ + entry->name + extension)) continue;
        Insert(std::move(entry));
        ++recovery.salvaged;
    }
    AddUnlistedFiles(recovery);
    RebuildIndex();
    recovery.rebuilt = SaveCatalog();
    recovery.message = RecoveryMessage(recovery);
    return recovery;
}

}  // namespace Tavrik
