// The two background jobs of the workspace session: listing the workspace ("/storage/1") and
// downloading one file ("/storage/2"). Their Run touches only the job's own fields; their
// completion, on the UI thread, applies the outcome to the session that made them.
#pragma once

#include "cloud/workspace_file_entry.h"
#include "core/async_task.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {
class RawHttp;
}

inline constexpr std::int32_t kWorkspaceListTaskType = 3;
inline constexpr std::int32_t kWorkspaceDownloadTaskType = 4;
// Downloads that run at once.
inline constexpr std::int32_t kMaxRunningDownloads = 4;
// Operation numbers of the session's error notifications.
inline constexpr int kListOperation = 3;
inline constexpr int kDownloadOperation = 4;

// The cancel flag is kept apart from the client's abort flag, which each exchange clears when it
// starts; Cancel sets both.
class WorkspaceTask : public Tavrik::AsyncTask {
public:
    WorkspaceTask(WorkspaceSession& owner, std::string space);
    ~WorkspaceTask() override;
    void Cancel() override;
    bool IsCancelled() const override;

protected:
    WorkspaceSession& session;
    std::unique_ptr<Tavrik::RawHttp> client;
    std::string workspaceName;
    std::string deviceId;
    int result = 13;

private:
    std::atomic<bool> cancelled_{false};
};

class WorkspaceListTask : public WorkspaceTask {
public:
    using WorkspaceTask::WorkspaceTask;
    int32_t TypeId() const override { return kWorkspaceListTaskType; }
    void Run() override;
    void OnComplete() override;

private:
    std::vector<WorkspaceFileEntry> list_;
};

// Downloads into a temporary file of the data folder; the completion moves it into place only
// when the entry still waits for exactly those bytes, so a local edit is never overwritten.
class WorkspaceDownloadTask : public WorkspaceTask {
public:
    WorkspaceDownloadTask(WorkspaceSession& owner, const WorkspaceFileEntry& entry, std::int32_t taskKey);
    int32_t TypeId() const override { return kWorkspaceDownloadTaskType; }
    int32_t MaxRunning() const override { return kMaxRunningDownloads; }
    bool IsSameAs(const Tavrik::AsyncTask* other) const override;
    void Run() override;
    void OnComplete() override;

    const std::string& FileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
    std::uint64_t fileHash_ = 0;
    std::string dataFolder_;
    std::string targetPath_;
    std::string temporaryPath_;
};

// Where a download of the named file is written before it is moved into place: a name that
// begins with '.', which no workspace file can have.
std::string DownloadTemporaryPath(const std::string& dataFolder, const std::string& fileName);
