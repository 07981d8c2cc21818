// The edit lock and the synchronisation of local changes through a staged change set.
#include "cloud/local_file.h"
#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"

#include "net/raw_http.h"

#include <ctime>
#include <map>
#include <set>

namespace {

// Fresh starts after a successful discard. A sound service lists nothing after a discard, so
// the second pass uploads everything from the start; more than a few passes mean the service
// keeps staging what it should not, or keeps refusing to commit what it was sent whole, and
// going on would loop for ever.
constexpr int kMaxUploadRestarts = 3;

enum class WalkOutcome { Done, Mismatch, Failed };

}  // namespace

int WorkspaceSession::BeginEdit(const std::string& userName, const std::string& password, int force)
{
    if (state != kSessionUsable) return kStorageUnusable;
    if (editMode && !lockLost) return kStorageOk;
    const std::uint64_t hash = StorageHash(password.data(), password.size());
    auto client = NewClient();
    const auto [lockId, code] = StorageLock(*client, name, SessionDeviceId(), userName, hash, force != 0);
    if (code != kStorageOk) return code;
    // The list keeps its changed, added and removed files: they were never synchronised.
    if (!StoreRecord(files, WorkspaceEditData{true, lockId, userName, hash})) return kStorageConfigError;
    editMode = true;
    lockLost = false;
    lockUid = lockId;
    user = userName;
    passwordHash = hash;
    RefreshFileList(true);
    return kStorageOk;
}

bool WorkspaceSession::EndEdit()
{
    if (!editMode) return true;
    if (lockLost) {
        // Reverting would throw away work the service never received; whoever took the lock
        // has not seen it either. The changes stay for the next edit to synchronise.
        if (!StoreRecord(files, WorkspaceEditData{})) return false;
        editMode = false;
        lockLost = false;
        lockUid = 0;
        passwordHash = 0;
        user.clear();
        return true;
    }
    auto client = NewClient();
    StorageUnlock(*client, name, user, passwordHash, SessionDeviceId(), lockUid);
    std::vector<WorkspaceFileEntry> list;
    std::set<std::string> doomed;
    bool changed = false;
    for (const WorkspaceFileEntry& entry : files) {
        switch (entry.state) {
        case Modified:
            doomed.insert(entry.name);
            list.push_back(entry);
            list.back().state = NotDownloaded;
            changed = true;
            break;
        case Removed:
            list.push_back(entry);
            list.back().state = NotDownloaded;
            changed = true;
            break;
        case Added: doomed.insert(entry.name); changed = true; break;
        default: list.push_back(entry); break;
        }
    }
    if (!StoreRecord(list, WorkspaceEditData{})) return false;
    if (changed) {
        if (!doomed.empty()) {
            filesChangedCallbacks.Notify(doomed, false);
            for (const std::string& fileName : doomed) DeleteLocalFile(fileName);
        }
        ReplaceFiles(std::move(list));
        listRefreshedCallbacks.Notify(true);
    }
    editMode = false;
    lockUid = 0;
    passwordHash = 0;
    user.clear();
    return true;
}

int WorkspaceSession::UploadChanges()
{
    const int code = Synchronise();
    if (code == kStorageLockedByOther) lockLost = true;
    return code;
}

int WorkspaceSession::Synchronise()
{
    if (!editMode || refreshPending) return kStorageLocked;
    const std::string deviceId = SessionDeviceId();
    for (int pass = 0; pass <= kMaxUploadRestarts; ++pass) {
        auto client = NewClient();
        std::vector<WorkspaceFileEntry> pending;
        if (const int code = StorageListPending(*client, name, user, passwordHash, &pending); code != kStorageOk)
            return code;
        std::map<std::string, WorkspaceFileEntry> staged;
        for (const WorkspaceFileEntry& entry : pending) staged[UpperName(entry.name)] = entry;

        bool mismatch = false;
        for (const auto& [upper, entry] : staged)
            if (!index.contains(upper)) mismatch = true;

        std::vector<WorkspaceFileEntry> next;
        bool sent = false;
        for (std::size_t i = 0; i < files.size() && !mismatch; ++i) {
            const WorkspaceFileEntry& entry = files[i];
            const auto found = staged.find(UpperName(entry.name));
            const bool changedLocally = entry.state == Modified || entry.state == Added;
            if (found == staged.end()) {
                if (entry.state == NotDownloaded || entry.state == InSync) {
                    next.push_back(entry);
                } else if (entry.state == Removed) {
                    const int code = StorageRemoveFile(*client, name, deviceId, lockUid, user, passwordHash, entry.name);
                    if (code != kStorageOk) return code;
                    sent = true;
                } else {
                    LocalFile local;
                    if (!local.Open(LocalPath(entry.name))) return kStorageLocked;
                    const int code = StorageUploadFile(*client, name, deviceId, lockUid, user, passwordHash,
                                                       local.mapped.data, local.mapped.size, local.hash, entry.name, 0);
                    if (code != kStorageOk) return code;
                    sent = true;
                    next.push_back(WorkspaceFileEntry{entry.name, local.hash, static_cast<std::int32_t>(local.mapped.size),
                                                      static_cast<std::int64_t>(std::time(nullptr)), deviceId, InSync});
                }
                continue;
            }
            const WorkspaceFileEntry& stage = found->second;
            const bool stagedRemoval = stage.hash == 0 && stage.size == 0 && stage.state == 0;
            if (stagedRemoval) {
                if (entry.state != Removed) mismatch = true;
                else sent = true;
                continue;
            }
            if (!changedLocally) {
                mismatch = true;
                continue;
            }
            LocalFile local;
            if (!local.Open(LocalPath(entry.name))) return kStorageLocked;
            const std::int64_t chunks = ChunkCount(local.mapped.size);
            if (local.mapped.size != stage.size || local.hash != stage.hash || stage.state > chunks) {
                mismatch = true;
                continue;
            }
            if (stage.state < chunks) {
                const int code = StorageUploadFile(*client, name, deviceId, lockUid, user, passwordHash, local.mapped.data,
                                                   local.mapped.size, local.hash, entry.name, stage.state);
                if (code != kStorageOk) return code;
            }
            sent = true;
            next.push_back(WorkspaceFileEntry{entry.name, local.hash, static_cast<std::int32_t>(local.mapped.size),
                                              static_cast<std::int64_t>(std::time(nullptr)), deviceId, InSync});
        }
        if (mismatch) {
            if (const int code = StorageDiscardPending(*client, name, deviceId, lockUid, user, passwordHash);
                code != kStorageOk)
                return code;
            continue;
        }
        const int committed = StorageCommitPending(*client, name, deviceId, lockUid, user, passwordHash);
        if (committed == kStorageCommitRefused && pass < kMaxUploadRestarts) {
            // The listing said every chunk was there, yet the service cannot apply what it
            // holds (a staged copy cut short or damaged on its side). Resuming would list the
            // same and fail the same for ever: drop the staged set and send it whole again.
            if (const int code = StorageDiscardPending(*client, name, deviceId, lockUid, user, passwordHash);
                code != kStorageOk)
                return code;
            continue;
        }
        if (committed != kStorageOk) return committed;
        if (sent) {
            if (!StoreRecord(next, EditData())) return kStorageConfigError;
            ReplaceFiles(std::move(next));
            listRefreshedCallbacks.Notify(false);
        }
        return kStorageOk;
    }
    return kStorageRestartsExhausted;
}
