// Setting damaged workspace files aside and making a removed data folder again.
#include "cloud/local_damage.h"

#include "cloud/name_list.h"
#include "cloud/unlisted_charts.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "store/chart_library.h"
#include "store/data_file.h"
#include "store/lst_file.h"
#include "store/sqlite_base.h"
#include "store/workspace_link.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace {

// A damaged or vanished file's line: what became of it and of the changes it held.
std::string DamagedFileText(const DamagedFile& file)
{
    std::string text = "数据文件 " + file.name +
                       (file.keptAs.empty() ? " 已不在数据文件夹中" : " 已损坏，已另存为 " + file.keptAs);
    if (!file.chartsImported.empty() || !file.chartsRemoved.empty()) {
        text += "，正在从服务器重新下载；本地未同步的海图修改将放回其中，等待同步。";
        if (!file.chartsImported.empty()) text += "\n导入的海图：" + NameLines(file.chartsImported);
        if (!file.chartsRemoved.empty()) text += "\n删除的海图：" + NameLines(file.chartsRemoved);
        return text + "\n索引中其他未同步的修改（如显示比例范围）无法恢复。";
    }
    if (file.changesLost) text += "，其中未同步的修改已无法使用";
    text += file.fetchedAgain ? "，正在从服务器重新下载。" : "；服务器上没有它的副本。";
    return text;
}

// Makes the removed data folder again, never over whatever took its name; empty when it stands,
// else why it cannot be made, for the user.
std::string MakeFolderAgain(const std::string& folder)
{
    // Without the trailing separator, so that a file of that name is seen as one.
    const std::filesystem::path path = std::filesystem::path(folder).parent_path();
    std::error_code failed;
    if (std::filesystem::create_directory(path, failed) || !failed) return {};
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return "它的名称已被一个同名文件占用";
    switch (failed.value()) {
    case EACCES:
    case EPERM: return "没有在其上级文件夹中建立文件夹的权限";
    case EROFS: return "其上级文件夹所在的磁盘只读";
    case ENOENT: return "其上级文件夹已不存在";
    case ENOSPC:
    case EDQUOT: return "磁盘空间已满";
    default: return "系统错误：" + failed.message();
    }
}

}  // namespace

std::string LocalDamageMessage(const LocalDamage& damage)
{
    std::string text;
    if (!damage.folderFault.empty()) {
        return "数据文件夹 " + damage.removedFolder + " 在程序运行时被删除，且无法重新建立：" + damage.folderFault +
               "。在它重新建立之前，工作空间的文件不会下载或同步。";
    }
    if (!damage.removedFolder.empty()) {
        int fetched = 0;
        std::string lost;
        for (const DamagedFile& file : damage.files) {
            fetched += file.fetchedAgain ? 1 : 0;
            if (file.changesLost) lost += "\n" + file.name;
        }
        text = "数据文件夹 " + damage.removedFolder + " 在程序运行时被删除，已重新建立，其中的 " + std::to_string(fetched) +
               " 个文件将从服务器重新下载。";
        if (!lost.empty()) text += "\n以下文件未同步的修改已随之丢失：" + lost;
        return text;
    }
    for (const DamagedFile& file : damage.files) text += (text.empty() ? "" : "\n") + DamagedFileText(file);
    return text;
}

bool WorkspaceSession::CheckLocalStore(const std::string& fileName)
{
    const std::string path = LocalPath(fileName);
    // A store in sync must still be the workspace's copy: a changed byte can leave a store that
    // SQLite finds whole, with a way point moved across the world, for the next synchronisation
    // to send to every other editor.
    const InSyncComparison compared = CompareWithInSyncCopy(fileName);
    if (compared == InSyncComparison::kDiffers) {
        SetAsideDamagedFile(fileName);
        return false;
    }
    int systemError = 0;
    switch (Tavrik::CheckLstFile(path, &systemError)) {
    case Tavrik::FileCondition::kIntact: return true;
    case Tavrik::FileCondition::kDamaged:
        // The workspace's own copy: fetching it again would bring the same bytes back.
        if (compared == InSyncComparison::kSame) {
            Tavrik::ReportDamagedWorkspaceFile(fileName);
        } else {
            SetAsideDamagedFile(fileName);
        }
        return false;
    case Tavrik::FileCondition::kUnreadable: Tavrik::ReportUnreadableWorkspaceFile(fileName, systemError); return false;
    case Tavrik::FileCondition::kUnavailable: break;
    }
    // Gone with the data folder, or alone; a store another program holds is tried again later.
    if (!RemakeDataFolder() && !Tavrik::FileExists(path)) SetAsideDamagedFile(fileName);
    return false;
}

bool WorkspaceSession::SetAsideDamagedFile(const std::string& fileName)
{
    const auto entry = FindFile(fileName);
    if (state != kSessionUsable || !dataFolderFault_.empty() || entry == files.end() || !IsLocalState(entry->state))
        return false;
    const std::string listedName = entry->name;
    const std::string path = LocalPath(listedName);
    DamagedFile damaged{listedName, {}, entry->state != Added, entry->state != InSync};
    // A catalogue changed here held this copy's chart changes; its chart files are still here and
    // listed, and go back into the workspace's copy once that has come.
    if (entry->state == Modified && UpperName(listedName) == UpperName(Tavrik::ChartLibrary::kCatalogFileName)) {
        Tavrik::LocalChartChanges charts = Tavrik::FindLocalChartChanges(*this);
        damaged.chartsImported = std::move(charts.imported);
        damaged.chartsRemoved = std::move(charts.removed);
    }
    const bool chartsWait = !damaged.chartsImported.empty() || !damaged.chartsRemoved.empty();
    if (Tavrik::FileExists(path)) {
        damaged.keptAs = Tavrik::KeepDamagedDataFile(path);
        if (damaged.keptAs.empty()) return false;
    }
    std::vector<WorkspaceFileEntry> list = files;
    auto& kept = list[static_cast<std::size_t>(entry - files.begin())];
    kept.state = NotDownloaded;
    if (!damaged.fetchedAgain) list.erase(list.begin() + (entry - files.begin()));
    Tavrik::SqliteBase* database = ConfigDatabase();
    const auto markWaiting = [database] { return database->SetConfigText(kChartChangesWaitingKey, "1"); };
    if (!StoreRecord(list, EditData(), {}, chartsWait ? std::function<bool()>(markWaiting) : nullptr)) {
        if (!damaged.keptAs.empty()) Tavrik::MoveDataFile(LocalPath(damaged.keptAs), path);
        return false;
    }
    // Whatever holds the file open lets it go (an open cell, a loaded overlay list).
    filesChangedCallbacks.Notify({listedName}, false);
    ReplaceFiles(std::move(list));
    localDamageCallbacks.Notify(LocalDamage{{}, {}, {damaged}});
    return true;
}

bool WorkspaceSession::RemakeDataFolder()
{
    if (state != kSessionUsable) return false;
    const std::string folder = DataFolder();
    std::error_code failed;
    const bool standing = std::filesystem::is_directory(folder, failed);
    if (standing && dataFolderFault_.empty()) return false;
    if (!standing) {
        std::string fault = MakeFolderAgain(folder);
        if (!fault.empty()) {
            // Told once; later passes find it still missing and wait for it without a word.
            const bool toldBefore = !dataFolderFault_.empty();
            dataFolderFault_ = fault;
            if (!toldBefore) localDamageCallbacks.Notify(LocalDamage{folder, std::move(fault), {}});
            return true;
        }
    }
    // Made again here, or put back by the user after it could not be.
    dataFolderFault_.clear();
    LocalDamage damage{folder, {}, {}};
    std::vector<WorkspaceFileEntry> list = files;
    // What the list says is there and is not went with the folder; when that cannot be stored,
    // the files' loaders find them gone one by one and set them aside (SetAsideDamagedFile).
    if (ForgetMissingFiles(list) && StoreRecord(list, EditData())) {
        std::set<std::string> gone;
        for (const WorkspaceFileEntry& entry : files) {
            if (!IsLocalState(entry.state) || Tavrik::FileExists(LocalPath(entry.name))) continue;
            damage.files.push_back(DamagedFile{entry.name, {}, entry.state != Added, entry.state != InSync});
            gone.insert(entry.name);
        }
        filesChangedCallbacks.Notify(gone, false);
        ReplaceFiles(std::move(list));
    }
    // A folder put back whole needs no word.
    if (standing && damage.files.empty()) return false;
    localDamageCallbacks.Notify(damage);
    return true;
}
