// Merging a fresh server list into the local states: which local files went stale, which are to
// be fetched again and which local changes survive.
#include "cloud/local_file.h"
#include "cloud/set_aside_changes.h"
#include "cloud/storage_client.h"
#include "cloud/unrecorded_files.h"
#include "cloud/workspace_session.h"
#include "cloud/workspace_tasks.h"
#include "core/file_system.h"
#include "store/data_file.h"
#include "store/data_folder_name.h"

#include <ctime>
#include <set>

namespace {

// The local copy is already the server's version: this session's own commit whose reply never
// arrived, not another editor's.
bool LocalCopyIsServers(const std::string& path, const WorkspaceFileEntry& server)
{
    LocalFile local;
    return local.Open(path) && local.Holds(server.size, server.hash);
}

// Gives the set-aside copies their workspace names back, newest first.
void RestoreSetAside(const WorkspaceSession& session, const std::vector<SetAsideChange>& moved)
{
    for (auto change = moved.rbegin(); change != moved.rend(); ++change)
        Tavrik::MoveDataFile(session.LocalPath(change->keptAs), session.LocalPath(change->name));
}

}  // namespace

std::vector<std::string> WorkspaceSession::AdoptUnrecordedFiles(std::vector<WorkspaceFileEntry>& merged) const
{
    // A file the old list still holds is either merged or stale, about to be deleted.
    std::set<std::string> known;
    for (const WorkspaceFileEntry& entry : merged) known.insert(UpperName(entry.name));
    for (const WorkspaceFileEntry& entry : files) known.insert(UpperName(entry.name));
    std::vector<std::string> adopted = UnrecordedLocalFiles(DataFolder(), known);
    for (const std::string& fileName : adopted) merged.push_back(WorkspaceFileEntry{fileName, 0, 0, 0, {}, Added});
    return adopted;
}

void WorkspaceSession::MergeServerList(const std::vector<WorkspaceFileEntry>& serverList)
{
    std::vector<WorkspaceFileEntry> merged;
    std::set<std::string> stale;
    std::set<std::string> seen;
    std::vector<SetAsideChange> setAside;
    const std::time_t now = std::time(nullptr);
    bool changed = false;
    bool newFiles = false;
    for (const WorkspaceFileEntry& server : serverList) {
        // A name that is no file of the data folder ("../x", "/etc/passwd", "a/b.lst", one with
        // a NUL) is never taken into the list, so no path is ever made of it.
        if (!Tavrik::IsDataFolderName(server.name) || !seen.insert(UpperName(server.name)).second) continue;
        WorkspaceFileEntry entry = server;
        const auto local = FindFile(server.name);
        if (local == files.end()) {
            entry.state = NotDownloaded;
            changed = newFiles = true;
            // A file of that name that the list holds no record of (the settings that held the
            // record were lost) may hold changes never synchronised: the download would replace
            // it unseen, so unless it is the server's version it goes beside it, as a conflict's.
            const std::string path = LocalPath(server.name);
            if (Tavrik::FileExists(path) && !LocalCopyIsServers(path, server))
                setAside.push_back(SetAsideChange{server.name, SetAsideName(DataFolder(), server.name, now), true});
        } else if (local->hash == server.hash && local->size == server.size) {
            entry.state = local->state;
            changed = changed || local->name != server.name || local->time != server.time ||
                      local->uploaderId != server.uploaderId;
        } else {
            changed = true;
            entry.state = local->state;
            const std::string path = LocalPath(local->name);
            if (local->state == InSync) {
                stale.insert(server.name);
                entry.state = NotDownloaded;
                newFiles = true;
            } else if (local->state == Removed ||
                       ((local->state == Modified || local->state == Added) && !LocalCopyIsServers(path, server))) {
                // Someone else committed this file since the local change began from the version
                // the entry still carries: theirs stays, the local change goes beside it (a
                // changed file that is gone from the disk has nothing left to keep).
                if (local->state == Removed)
                    setAside.push_back(SetAsideChange{server.name, {}});
                else if (Tavrik::FileExists(path))
                    setAside.push_back(SetAsideChange{server.name, SetAsideName(DataFolder(), local->name, now)});
                entry.state = NotDownloaded;
                newFiles = true;
            } else if (local->state == Added) {
                entry.state = Modified;
            }
        }
        merged.push_back(std::move(entry));
    }
    for (const WorkspaceFileEntry& local : files) {
        if (seen.contains(UpperName(local.name))) continue;
        switch (local.state) {
        case InSync: stale.insert(local.name); changed = true; break;
        case Modified: merged.push_back(local); merged.back().state = Added; changed = true; break;
        case Added: merged.push_back(local); break;
        default: changed = true; break;
        }
    }
    // Without a record, the data folder's files that neither list holds are this copy's own as far
    // as anyone can tell: they go up as added, never left behind unseen.
    const std::vector<std::string> adopted = withoutRecord_ ? AdoptUnrecordedFiles(merged) : std::vector<std::string>{};
    changed = changed || !adopted.empty();
    if (!changed) {
        withoutRecord_ = false;
        refreshPending = false;
        listRefreshedCallbacks.Notify(false);
        return;
    }
    // The local versions move aside before the record says the server's are wanted: a merge
    // that cannot keep one of them changes nothing and is tried again with the next list.
    std::vector<SetAsideChange> moved;
    for (const SetAsideChange& change : setAside) {
        if (change.keptAs.empty()) continue;
        const auto local = FindFile(change.name);
        const std::string localName = local == files.end() ? change.name : local->name;
        if (!Tavrik::MoveDataFile(LocalPath(localName), LocalPath(change.keptAs))) {
            RestoreSetAside(*this, moved);
            errorCallbacks.Notify(kStorageLocalFileError, kListOperation);
            return;
        }
        moved.push_back(SetAsideChange{localName, change.keptAs});
    }
    if (!StoreRecord(merged, EditData())) {
        RestoreSetAside(*this, moved);
        errorCallbacks.Notify(kStorageConfigError, kListOperation);
        return;
    }
    withoutRecord_ = false;
    std::set<std::string> gone = stale;
    for (const SetAsideChange& change : setAside) gone.insert(change.name);
    if (!gone.empty()) filesChangedCallbacks.Notify(gone, false);
    for (const std::string& fileName : stale) DeleteLocalFile(fileName);
    ReplaceFiles(std::move(merged));
    refreshPending = false;
    listRefreshedCallbacks.Notify(newFiles);
    if (!adopted.empty()) filesChangedCallbacks.Notify(std::set<std::string>(adopted.begin(), adopted.end()), true);
    for (const std::string& fileName : adopted) setAside.push_back(SetAsideChange{fileName, {}, true});
    if (!setAside.empty()) changesSetAsideCallbacks.Notify(setAside);
}
