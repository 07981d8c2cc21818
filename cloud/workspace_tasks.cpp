// Listing and downloading in the background, and applying their outcome to the session.
#include "cloud/workspace_tasks.h"

#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "core/task_manager.h"
#include "net/raw_http.h"
#include "store/data_file.h"

#include <xxhash.h>

#include <cstdio>
#include <thread>

std::string DownloadTemporaryPath(const std::string& dataFolder, const std::string& fileName)
{
    const std::string upper = UpperName(fileName);
    char name[40];
    std::snprintf(name, sizeof(name), ".download-%016llX",
                  static_cast<unsigned long long>(XXH64(upper.data(), upper.size(), 0)));
    return dataFolder + name;
}

WorkspaceTask::WorkspaceTask(WorkspaceSession& owner, std::string space)
    : session(owner), client(owner.NewClient()), workspaceName(std::move(space)), deviceId(owner.SessionDeviceId())
{
}

WorkspaceTask::~WorkspaceTask() = default;

void WorkspaceTask::Cancel()
{
    cancelled_.store(true);
    client->abort.store(true);
}

bool WorkspaceTask::IsCancelled() const
{
    return cancelled_.load();
}

void WorkspaceListTask::Run()
{
    if (IsCancelled()) return;
    result = StorageListFiles(*client, workspaceName, &list_, deviceId);
}

void WorkspaceListTask::OnComplete()
{
    if (session.state != kSessionUsable || session.name != workspaceName) {
        session.errorCallbacks.Notify(kStorageSessionChanged, kListOperation);
        return;
    }
    if (result != kStorageOk) {
        session.errorCallbacks.Notify(result, kListOperation);
        return;
    }
    session.MergeServerList(list_);
}

WorkspaceDownloadTask::WorkspaceDownloadTask(WorkspaceSession& owner, const WorkspaceFileEntry& entry,
                                             std::int32_t taskKey)
    : WorkspaceTask(owner, owner.name),
      fileName_(entry.name),
      fileHash_(entry.hash),
      dataFolder_(owner.DataFolder()),
      targetPath_(owner.LocalPath(entry.name)),
      temporaryPath_(DownloadTemporaryPath(dataFolder_, entry.name))
{
    key = taskKey;
}

bool WorkspaceDownloadTask::IsSameAs(const Tavrik::AsyncTask* other) const
{
    if (other == nullptr || other->TypeId() != TypeId()) return false;
    return UpperName(static_cast<const WorkspaceDownloadTask*>(other)->fileName_) == UpperName(fileName_);
}

void WorkspaceDownloadTask::Run()
{
    if (IsCancelled()) return;
    // The user may have removed the data folder: what is fetched again needs it back.
    Tavrik::MakeDirectory(dataFolder_, false);
    result = StorageDownloadFile(*client, workspaceName, WorkspaceFileEntry{fileName_, fileHash_, 0, 0, {}, NotDownloaded},
                                 temporaryPath_, deviceId);
}

void WorkspaceDownloadTask::OnComplete()
{
    const auto fail = [this](int code, bool dropDownload) {
        if (dropDownload) Tavrik::RemoveFile(temporaryPath_);
        session.errorCallbacks.Notify(code, kDownloadOperation);
    };
    if (session.state != kSessionUsable || session.name != workspaceName) return fail(kStorageSessionChanged, result == kStorageOk);
    if (result != kStorageOk) {
        if (result == kStorageLocked) session.RefreshFileList(false);
        if (result == kStorageHashMismatch) session.CountMismatchedDownload(fileName_, fileHash_);
        return fail(result, false);
    }
    const auto entry = session.FindFile(fileName_);
    // The entry moved on while the bytes travelled (a newer list, or a local edit): whatever is
    // at the target now is not ours to replace.
    if (entry == session.files.end() || entry->state != NotDownloaded || entry->hash != fileHash_)
        return fail(kStorageSessionChanged, true);
    if (std::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) return fail(kStorageLocalFileError, true);
    Tavrik::RemoveJournalOf(targetPath_);
    if (!session.StoreRecord(session.files, session.EditData(), {{UpperName(fileName_), InSync}})) {
        Tavrik::RemoveDataFile(targetPath_);
        return fail(kStorageConfigError, false);
    }
    std::vector<WorkspaceFileEntry> list = session.files;
    list[static_cast<std::size_t>(entry - session.files.begin())].state = InSync;
    session.ReplaceFiles(std::move(list));
    session.filesChangedCallbacks.Notify({fileName_}, true);
}

void WorkspaceSession::RefreshFileList(bool wait)
{
    if (state != kSessionUsable) return;
    TaskManager& tasks = TaskManager::Instance();
    if (wait) {
        tasks.CancelTasks(kWorkspaceListTaskType, true, 0);
        while (tasks.HasTask(kWorkspaceListTaskType, 0)) {
            tasks.Poll();
            std::this_thread::yield();
        }
    }
    refreshPending = true;
    if (tasks.HasTask(kWorkspaceListTaskType, 0)) return;
    tasks.CancelTasks(kWorkspaceDownloadTaskType, true, 0);
    tasks.Submit(new WorkspaceListTask(*this, name));
}

bool WorkspaceSession::StartDownload(const std::string& fileName, std::int32_t key)
{
    // Nothing is fetched into a data folder that cannot be made.
    if (fileName.empty() || state != kSessionUsable || files.empty() || refreshPending || !dataFolderFault_.empty())
        return false;
    const auto entry = FindFile(fileName);
    if (entry == files.end() || entry->state != NotDownloaded) return false;
    auto task = std::make_unique<WorkspaceDownloadTask>(*this, *entry, key);
    TaskManager& tasks = TaskManager::Instance();
    if (tasks.HasSimilarTask(task.get())) return false;
    tasks.Submit(task.release());
    return true;
}

void CancelWorkspaceDownloads()
{
    TaskManager& tasks = TaskManager::Instance();
    tasks.CancelTasks(kWorkspaceDownloadTaskType, true, 0);
    while (tasks.HasTask(kWorkspaceDownloadTaskType, 0)) {
        tasks.Poll();
        std::this_thread::yield();
    }
}
