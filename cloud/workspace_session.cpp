// The workspace session: loading, look-ups, local marks and removals, and the stored record.
#include "cloud/workspace_session.h"

#include "cloud/config_transaction.h"
#include "cloud/local_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "core/text.h"
#include "net/raw_http.h"
#include "net/service_call.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "store/data_file.h"
#include "store/data_folder_name.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace {

// The folder of the workspace files inside the application folder.
constexpr char kDataFolderName[] = "data";

// A carried workspace name: one the storage service would take, without the zeros of a page cut
// short.
bool IsWholeWorkspaceName(std::span<const std::uint8_t> value)
{
    const std::string name(value.begin(), value.end());
    return name.find('\0') == std::string::npos && Tavrik::IsValidItemName(name);
}

// A carried file-list record: one that parses, checksum and all.
bool IsWholeFileListRecord(std::span<const std::uint8_t> value)
{
    std::vector<WorkspaceFileEntry> files;
    WorkspaceEditData edit;
    return ParseFileList(value.data(), value.size(), files, edit);
}

}  // namespace

std::vector<Tavrik::CarriedSetting> WorkspaceCarriedSettings()
{
    return {{kWorkspaceNameKey, kWorkspaceNameLostAdvice, &IsWholeWorkspaceName},
            {kFileListKey, kFileListLostAdvice, &IsWholeFileListRecord}};
}

std::string UpperName(const std::string& fileName)
{
    std::string upper = fileName;
    Tavrik::ToUpperAscii(upper);
    return upper;
}

WorkspaceSession& WorkspaceSession::Instance()
{
    static WorkspaceSession session;
    return session;
}

void WorkspaceSession::UseStorage(Tavrik::SqliteBase* configDatabase, const std::string& dataFolder,
                                  const std::string& deviceId)
{
    configDatabase_ = configDatabase;
    dataFolder_ = Tavrik::WithTrailingSlash(dataFolder);
    deviceId_ = deviceId;
}

Tavrik::SqliteBase* WorkspaceSession::ConfigDatabase() const noexcept
{
    return configDatabase_ != nullptr ? configDatabase_ : &Tavrik::g_configDb;
}

std::string WorkspaceSession::DataFolder() const
{
    if (!dataFolder_.empty()) return dataFolder_;
    return Tavrik::WithTrailingSlash(Tavrik::g_appFolder + kDataFolderName);
}

std::string WorkspaceSession::LocalPath(const std::string& fileName) const
{
    return DataFolder() + fileName;
}

std::string WorkspaceSession::SessionDeviceId() const
{
    return deviceId_.empty() ? Tavrik::g_deviceId : deviceId_;
}

WorkspaceEditData WorkspaceSession::EditData() const
{
    return WorkspaceEditData{editMode, lockUid, user, passwordHash};
}

void WorkspaceSession::Load()
{
    Reset();
    {
        const std::lock_guard lock(crossThreadMutex_);
        name = ConfigDatabase()->GetConfigText(kWorkspaceNameKey);
    }
    if (name.empty()) {
        stateCallbacks.Notify();
        return;
    }
    state = kSessionUsable;
    RefreshFileList(false);
    std::vector<std::uint8_t> record;
    ConfigDatabase()->GetConfigBlob(kFileListKey, record);
    if (record.empty()) {
        withoutRecord_ = true;
        stateCallbacks.Notify();
        return;
    }
    std::vector<WorkspaceFileEntry> list;
    WorkspaceEditData edit;
    if (!ParseFileList(record.data(), record.size(), list, edit)) {
        withoutRecord_ = true;
        stateCallbacks.Notify();
        ConfigDatabase()->SetConfigText(kFileListKey, "");
        return;
    }
    // A record of an earlier version may hold names the service listed unchecked; no path is
    // made of them. The record may also promise files that are gone from the disk (the data
    // folder removed while the program was closed): they are wanted again, or the list would
    // keep saying they are there and nothing would ever fetch them. An unsynchronised change
    // whose file is gone is lost with it, and the user is told which, as when the folder goes
    // while the program runs.
    const bool unsafeNames = std::erase_if(list, [](const WorkspaceFileEntry& entry) {
                                 return !Tavrik::IsDataFolderName(entry.name);
                             }) > 0;
    const LocalDamage lost{{}, {}, LostChanges(list)};
    if ((ForgetMissingFiles(list) || unsafeNames) && !StoreRecord(list, edit)) {
        stateCallbacks.Notify();
        return;
    }
    editMode = edit.editMode;
    lockUid = edit.lockUid;
    user = edit.user;
    passwordHash = edit.passwordHash;
    ReplaceFiles(std::move(list));
    stateCallbacks.Notify();
    if (!files.empty()) listLoadedCallbacks.Notify();
    if (!lost.files.empty()) localDamageCallbacks.Notify(lost);
}

std::vector<DamagedFile> WorkspaceSession::LostChanges(const std::vector<WorkspaceFileEntry>& list) const
{
    std::vector<DamagedFile> lost;
    for (const WorkspaceFileEntry& entry : list) {
        if ((entry.state == Modified || entry.state == Added) && !Tavrik::FileExists(LocalPath(entry.name)))
            lost.push_back(DamagedFile{entry.name, {}, entry.state == Modified, true});
    }
    return lost;
}

bool WorkspaceSession::ForgetMissingFiles(std::vector<WorkspaceFileEntry>& list) const
{
    const std::size_t before = list.size();
    bool changed = false;
    std::erase_if(list, [this](const WorkspaceFileEntry& entry) {
        return entry.state == Added && !Tavrik::FileExists(LocalPath(entry.name));
    });
    for (WorkspaceFileEntry& entry : list) {
        if ((entry.state == InSync || entry.state == Modified) && !Tavrik::FileExists(LocalPath(entry.name))) {
            entry.state = NotDownloaded;
            changed = true;
        }
    }
    return changed || list.size() != before;
}

void WorkspaceSession::Reset()
{
    {
        const std::lock_guard lock(crossThreadMutex_);
        name.clear();
    }
    if (state != kSessionUnusable) {
        state = kSessionUnusable;
        stateCallbacks.Notify();
    }
    refreshPending = false;
    withoutRecord_ = false;
    mismatchedDownloads_.clear();
    const bool hadFiles = !files.empty();
    ReplaceFiles({});
    editMode = false;
    lockLost = false;
    lockUid = 0;
    user.clear();
    passwordHash = 0;
    if (hadFiles) listClearedCallbacks.Notify();
}

void WorkspaceSession::RebuildIndex()
{
    index.clear();
    for (std::size_t i = 0; i < files.size(); ++i) index[UpperName(files[i].name)] = static_cast<int>(i);
}

void WorkspaceSession::ReplaceFiles(std::vector<WorkspaceFileEntry> list)
{
    std::map<std::string, std::pair<std::uint64_t, std::int32_t>> copies;
    for (const WorkspaceFileEntry& entry : list)
        if (entry.state == InSync) copies[UpperName(entry.name)] = {entry.hash, entry.size};
    const std::lock_guard lock(crossThreadMutex_);
    files = std::move(list);
    RebuildIndex();
    inSyncCopies_ = std::move(copies);
}

bool WorkspaceSession::IsFileLocalOrNoWorkspace(const std::string& fileName) const
{
    const std::lock_guard lock(crossThreadMutex_);
    return name.empty() || IsFileLocal(fileName);
}

bool WorkspaceSession::InSyncCopy(const std::string& fileName, std::uint64_t& hash, std::int32_t& size) const
{
    const std::lock_guard lock(crossThreadMutex_);
    const auto found = inSyncCopies_.find(UpperName(fileName));
    if (found == inSyncCopies_.end()) return false;
    std::tie(hash, size) = found->second;
    return true;
}

WorkspaceSession::InSyncComparison WorkspaceSession::CompareWithInSyncCopy(const std::string& fileName) const
{
    std::uint64_t hash = 0;
    std::int32_t size = 0;
    LocalFile local;
    if (!InSyncCopy(fileName, hash, size) || !local.Open(LocalPath(fileName))) return InSyncComparison::kNotCompared;
    return local.Holds(size, hash) ? InSyncComparison::kSame : InSyncComparison::kDiffers;
}

bool WorkspaceSession::GetFileAt(int position, WorkspaceFileEntry& out) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= files.size()) return false;
    out = files[static_cast<std::size_t>(position)];
    return true;
}

bool WorkspaceSession::LookupFile(const std::string& fileName, WorkspaceFileEntry& out) const
{
    const auto found = index.find(UpperName(fileName));
    return found != index.end() && GetFileAt(found->second, out);
}

std::vector<WorkspaceFileEntry>::const_iterator WorkspaceSession::FindFile(const std::string& fileName) const
{
    const auto found = index.find(UpperName(fileName));
    if (found == index.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= files.size())
        return files.end();
    return files.begin() + found->second;
}

std::vector<WorkspaceFileEntry>::iterator WorkspaceSession::FindFile(const std::string& fileName)
{
    const auto found = std::as_const(*this).FindFile(fileName);
    return files.begin() + (found - files.cbegin());
}

bool WorkspaceSession::IsFileLocal(const std::string& fileName) const
{
    const auto entry = FindFile(fileName);
    return entry != files.end() && IsLocalState(entry->state);
}

bool WorkspaceSession::StoreRecord(const std::vector<WorkspaceFileEntry>& list, const WorkspaceEditData& edit,
                                   const std::map<std::string, int>& states, const std::function<bool()>& alongside)
{
    std::vector<std::uint8_t> record;
    if (!WriteFileListWithStates(list, states, edit, record)) return false;
    Tavrik::SqliteBase* database = ConfigDatabase();
    ConfigTransaction transaction{database, {}};
    transaction.steps.emplace_back([database, &record] {
        return database->SetConfigBlob(kFileListKey, record.data(), static_cast<std::int32_t>(record.size()));
    });
    if (alongside) transaction.steps.push_back(alongside);
    return transaction.Run();
}

bool WorkspaceSession::ChartChangesWaiting() const
{
    return ConfigDatabase()->GetConfigText(kChartChangesWaitingKey) == "1";
}

bool WorkspaceSession::ForgetChartChangesWaiting()
{
    return !ChartChangesWaiting() || ConfigDatabase()->SetConfigText(kChartChangesWaitingKey, "");
}

bool WorkspaceSession::RecordRecoveredChange(const std::string& fileName)
{
    const auto entry = FindFile(fileName);
    if (entry == files.end() || !IsLocalState(entry->state)) return false;
    if (entry->state != InSync) return true;
    std::vector<WorkspaceFileEntry> list = files;
    list[static_cast<std::size_t>(entry - files.begin())].state = Modified;
    if (!StoreRecord(list, EditData())) return false;
    ReplaceFiles(std::move(list));
    return true;
}

bool WorkspaceSession::RecordRebuiltFile(const std::string& fileName)
{
    // Set first: should the program end before the file list is stored, the mark finds the
    // catalogue still in sync, which no filling is for (Tavrik::RebuiltCatalogueFill forgets it).
    if (UpperName(fileName) == UpperName(Tavrik::ChartLibrary::kCatalogFileName) &&
        !ConfigDatabase()->SetConfigText(kRebuiltCatalogueFillingKey, "1"))
        return false;
    return RecordRecoveredChange(fileName);
}

bool WorkspaceSession::RebuiltCatalogueFilling() const
{
    return ConfigDatabase()->GetConfigText(kRebuiltCatalogueFillingKey) == "1";
}

bool WorkspaceSession::ForgetRebuiltCatalogueFilling()
{
    return !RebuiltCatalogueFilling() || ConfigDatabase()->SetConfigText(kRebuiltCatalogueFillingKey, "");
}

int WorkspaceSession::MismatchedDownloads(const std::string& fileName) const
{
    const auto counted = mismatchedDownloads_.find(UpperName(fileName));
    const auto entry = FindFile(fileName);
    if (counted == mismatchedDownloads_.end() || entry == files.end() || entry->hash != counted->second.first) return 0;
    return counted->second.second;
}

void WorkspaceSession::CountMismatchedDownload(const std::string& fileName, std::uint64_t hash)
{
    auto& [countedHash, count] = mismatchedDownloads_[UpperName(fileName)];
    if (countedHash != hash) count = 0;
    countedHash = hash;
    ++count;
}

std::unique_ptr<Tavrik::RawHttp> WorkspaceSession::NewClient() const
{
    auto client = std::make_unique<Tavrik::RawHttp>();
    client->sendTimeout = timeouts.send;
    client->receiveTimeout = timeouts.receive;
    client->firstAnswerTimeout = timeouts.firstAnswer;
    return client;
}

void WorkspaceSession::DeleteLocalFile(const std::string& fileName) const
{
    Tavrik::RemoveDataFile(LocalPath(fileName));
}

bool WorkspaceSession::MarkFileChanged(const std::string& fileName)
{
    return MarkFilesChanged({fileName});
}

bool WorkspaceSession::MarkFilesChanged(const std::vector<std::string>& fileNames)
{
    if (!editMode || refreshPending || !std::ranges::all_of(fileNames, Tavrik::IsDataFolderName)) return false;
    std::set<std::string> named;
    for (const std::string& fileName : fileNames) named.insert(UpperName(fileName));
    bool changed = false;
    std::vector<WorkspaceFileEntry> list = files;
    for (WorkspaceFileEntry& entry : list) {
        if (!named.contains(UpperName(entry.name))) continue;
        if (entry.state == NotDownloaded || entry.state == InSync || entry.state == Removed) {
            entry.state = Modified;
            changed = true;
        }
    }
    std::set<std::string> appended;
    for (const std::string& fileName : fileNames) {
        const std::string upper = UpperName(fileName);
        if (index.contains(upper) || !appended.insert(upper).second) continue;
        list.push_back(WorkspaceFileEntry{fileName, 0, 0, 0, {}, Added});
        changed = true;
    }
    if (!changed) return true;
    if (!StoreRecord(list, EditData())) return false;
    ReplaceFiles(std::move(list));
    return true;
}

bool WorkspaceSession::RemoveFile(const std::string& fileName)
{
    return RemoveFiles({fileName});
}

bool WorkspaceSession::RemoveFiles(const std::vector<std::string>& fileNames)
{
    if (!editMode || refreshPending) return false;
    std::set<std::string> named;
    for (const std::string& fileName : fileNames) named.insert(UpperName(fileName));
    bool changed = false;
    std::vector<std::string> doomed;
    std::vector<WorkspaceFileEntry> list;
    list.reserve(files.size());
    for (const WorkspaceFileEntry& entry : files) {
        if (!named.contains(UpperName(entry.name)) || entry.state == Removed) {
            list.push_back(entry);
            continue;
        }
        changed = true;
        if (entry.state != NotDownloaded) doomed.push_back(entry.name);
        if (entry.state == Added) continue;
        list.push_back(entry);
        list.back().state = Removed;
    }
    if (!changed) return true;
    if (!StoreRecord(list, EditData())) return false;
    for (const std::string& fileName : doomed) DeleteLocalFile(fileName);
    ReplaceFiles(std::move(list));
    return true;
}

void LoadWorkspace()
{
    WorkspaceSession::Instance().Load();
}

std::string GetDataFolder()
{
    return WorkspaceSession::Instance().DataFolder();
}
