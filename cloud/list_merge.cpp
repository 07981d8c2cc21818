// Merging a fresh server list into the local states: which local files went stale, which are to
// be fetched again and which local changes survive.
#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "cloud/workspace_tasks.h"

#include <set>

void WorkspaceSession::MergeServerList(const std::vector<WorkspaceFileEntry>& serverList)
{
    std::vector<WorkspaceFileEntry> merged;
    std::set<std::string> stale;
    std::set<std::string> seen;
    bool changed = false;
    bool newFiles = false;
    for (const WorkspaceFileEntry& server : serverList) {
        if (!seen.insert(UpperName(server.name)).second) continue;
        WorkspaceFileEntry entry = server;
        const auto local = FindFile(server.name);
        if (local == files.end()) {
            entry.state = NotDownloaded;
            changed = newFiles = true;
        } else if (local->hash == server.hash && local->size == server.size) {
            entry.state = local->state;
            changed = changed || local->name != server.name || local->time != server.time ||
                      local->uploaderId != server.uploaderId;
        } else {
            changed = true;
            entry.state = local->state;
            if (local->state == InSync) {
                stale.insert(server.name);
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
    if (!changed) {
        refreshPending = false;
        listRefreshedCallbacks.Notify(false);
        return;
    }
    if (!StoreRecord(merged, EditData())) {
        errorCallbacks.Notify(kStorageConfigError, kListOperation);
        return;
    }
    if (!stale.empty()) {
        filesChangedCallbacks.Notify(stale, false);
        for (const std::string& fileName : stale) DeleteLocalFile(fileName);
    }
    ReplaceFiles(std::move(merged));
    refreshPending = false;
    listRefreshedCallbacks.Notify(newFiles);
}
