// The workspace's handlers for the chart display, and the chart library's link to the session.
#include "cloud/workspace_events.h"

#include "cloud/storage_client.h"
#include "cloud/local_file.h"
#include "cloud/unlisted_charts.h"
#include "cloud/workspace_session.h"
#include "cloud/workspace_tasks.h"
#include "core/steady_clock.h"
#include "core/task_manager.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/lst_file.h"
#include "store/oec_file.h"
#include "store/oec_cell_store.h"
#include "store/workspace_link.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr char kCatalogName[] = "cells.cat";

// The chart library's view of the session. Without a workspace name there is no workspace: the
// data folder is the user's own, and every file in it counts as local.
class SessionWorkspaceLink final : public Tavrik::WorkspaceLink {
public:
    explicit SessionWorkspaceLink(WorkspaceSession& session) : session_(session) {}

    bool IsFileLocal(const std::string& fileName) override { return session_.IsFileLocalOrNoWorkspace(fileName); }

    bool IsInSyncFile(const std::string& path) override
    {
        const std::filesystem::path file(path);
        const std::string fileName = file.filename().string();
        std::uint64_t hash = 0;
        std::int32_t size = 0;
        return session_.InSyncCopy(fileName, hash, size) &&
               file.lexically_normal() == std::filesystem::path(session_.LocalPath(fileName)).lexically_normal();
    }

    void MarkFileChanged(const std::string& fileName) override { session_.MarkFileChanged(fileName); }

    bool MatchesWorkspaceCopy(const std::string& fileName, std::span<const std::uint8_t> bytes) override
    {
        std::uint64_t hash = 0;
        std::int32_t size = 0;
        if (!session_.InSyncCopy(fileName, hash, size)) return true;
        return std::cmp_equal(bytes.size(), size) && StorageHash(bytes.data(), bytes.size()) == hash;
    }

    void ReportDamagedFile(const std::string& fileName) override
    {
        // Judged now, while the file is the one that failed: a report the pump reads later may
        // find the workspace's copy fetched again in its place.
        const bool workspaceCopy = HoldsWorkspaceCopy(fileName);
        const std::lock_guard lock(reportedMutex_);
        if (workspaceCopy) {
            unreadable_.push_back(UnreadableFile{fileName, 0, true});
        } else {
            reported_.insert(fileName);
        }
    }

    void ReportUnavailableFile(const std::string&) override { unavailable_.store(true); }

    void ReportUnreadableFile(const std::string& fileName, int systemError) override
    {
        const std::lock_guard lock(reportedMutex_);
        unreadable_.push_back(UnreadableFile{fileName, systemError, false});
    }

    bool HoldsOtherCopy(const std::string& fileName, const std::string& path) override
    {
        const auto entry = session_.FindFile(fileName);
        if (session_.name.empty() || entry == session_.files.end()) return false;
        if (entry->state == Modified) return true;
        if (entry->state != InSync) return false;
        std::uint64_t hash = 0;
        std::int32_t size = 0;
        if (!session_.InSyncCopy(fileName, hash, size)) return false;
        return !FileHolds(path, hash, size);
    }

    bool RecordRebuiltFile(const std::string& fileName) override { return session_.RecordRebuiltFile(fileName); }

    // Whether the local file is the workspace's copy as the file list describes it.
    bool HoldsWorkspaceCopy(const std::string& fileName)
    {
        return session_.CompareWithInSyncCopy(fileName) == WorkspaceSession::InSyncComparison::kSame;
    }

    // The names reported since the last call.
    std::set<std::string> TakeReported()
    {
        const std::lock_guard lock(reportedMutex_);
        return std::exchange(reported_, {});
    }

    // Whether a file could not be read now since the last call.
    bool TakeUnavailable() { return unavailable_.exchange(false); }

    // The files reported unreadable since the last call that the user has not been told of yet.
    // The caches remember such a file as failed, but meet it again after they are emptied, and an
    // overlay store is asked for until it loads: each is told once, and again only for another
    // reason (or, for the workspace's damaged copy, another copy). The workspace's copy is the
    // one its latest list names: a damaged one waits while a list is on its way (at a start the
    // stored list may name a copy another editor has since replaced), and is told once the list
    // has come, or has failed, and still names it.
    std::vector<UnreadableFile> TakeUnreadableNotTold()
    {
        std::vector<UnreadableFile> reported;
        {
            const std::lock_guard lock(reportedMutex_);
            reported = std::exchange(unreadable_, {});
        }
        const bool listComing =
            session_.refreshPending && TaskManager::Instance().HasTask(kWorkspaceListTaskType, 0);
        std::vector<UnreadableFile> untold;
        std::vector<UnreadableFile> waiting;
        for (const UnreadableFile& file : reported) {
            if (file.workspaceCopy && listComing) {
                const auto sameName = [&file](const UnreadableFile& other) { return other.name == file.name; };
                if (std::ranges::none_of(waiting, sameName)) waiting.push_back(file);
                continue;
            }
            // A read of an earlier file of that name, reported after the workspace's copy came in
            // its place (or while a newer one is on its way), is no word on that copy.
            if (file.workspaceCopy && (Opens(file.name) || !HoldsWorkspaceCopy(file.name))) continue;
            std::uint64_t hash = 0;
            std::int32_t size = 0;
            session_.InSyncCopy(file.name, hash, size);
            const std::string what = file.workspaceCopy ? "copy " + std::to_string(hash) : "error " + std::to_string(file.systemError);
            if (told_.insert(UpperName(file.name) + '\n' + what).second) untold.push_back(file);
        }
        if (!waiting.empty()) {
            const std::lock_guard lock(reportedMutex_);
            unreadable_.insert(unreadable_.end(), waiting.begin(), waiting.end());
        }
        return untold;
    }

private:
    // Whether the local file opens as what its name says it is: a chart cell, an auxiliary chart,
    // an overlay store.
    bool Opens(const std::string& fileName) const
    {
        const std::string path = session_.LocalPath(fileName);
        std::string baseName;
        switch (Tavrik::ClassifyChartFile(fileName, baseName)) {
        case Tavrik::kChartFileCell: return Tavrik::OECFile().Open(path);
        case Tavrik::kChartFileSource: return Tavrik::DataSource().OpenToRead(path);
        default: return Tavrik::CheckLstFile(path) == Tavrik::FileCondition::kIntact;
        }
    }

    // Whether the file at `path` has the given size and hash.
    static bool FileHolds(const std::string& path, std::uint64_t hash, std::int32_t size)
    {
        LocalFile local;
        return local.Open(path) && local.Holds(size, hash);
    }

    WorkspaceSession& session_;
    std::mutex reportedMutex_;
    std::set<std::string> reported_;
    std::vector<UnreadableFile> unreadable_;
    std::atomic<bool> unavailable_{false};
    // What the user has been told of (TakeUnreadableNotTold); the UI thread's only.
    std::set<std::string> told_;
};

// The program's link, while its session has one.
SessionWorkspaceLink* g_sessionLink = nullptr;

// Runs `change` with the render thread paused when it runs.
template <typename Change>
void WithRenderPaused(Change change)
{
    if (!Tavrik::RenderThread::IsRunning()) {
        change();
        return;
    }
    Tavrik::RenderPauseGuard pause;
    change();
}

void ReloadGlobalTable(bool scales)
{
    WithRenderPaused([scales] {
        if (Tavrik::OecCellStore* cells = Tavrik::GetChartLibrary().CellStoreIfCreated()) {
            cells->Reset(scales, !scales);
            MarkChartSetChanged();
        }
    });
    MarkChartSetChanged();
}

// Loads the catalogue; when the workspace's copy stands in for a damaged one that held changes of
// this copy, the charts only this copy has go back into it, and those it removed stay out
// (KeepLocalCharts), whether editing or not. A failure leaves them waiting for the next load.
void ReloadCatalogKeepingLocalCharts(WorkspaceSession& session)
{
    if (!Tavrik::ReloadChartCatalog()) return;
    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    bool changed = false;
    Tavrik::KeepLocalCharts(library, session, changed);
    if (changed && library.onCatalogLoaded) library.onCatalogLoaded();
}

void OnFilesChanged(WorkspaceSession& session, const std::set<std::string>& names, bool downloaded)
{
    std::vector<std::pair<std::string, int>> changes;
    bool chartArrived = false;
    for (const std::string& name : names) {
        std::string baseName;
        const int kind = Tavrik::ClassifyChartFile(name, baseName);
        if (!downloaded) {
            if (kind != Tavrik::kChartFileOther) changes.emplace_back(baseName, kind);
            continue;
        }
        switch (kind) {
        case Tavrik::kChartFileCatalog:
            Tavrik::UpdateAndRedrawAll([&session] { ReloadCatalogKeepingLocalCharts(session); });
            break;
        case Tavrik::kChartFileScales: ReloadGlobalTable(true); break;
        case Tavrik::kChartFileHidden: ReloadGlobalTable(false); break;
        case Tavrik::kChartFileCell:
        case Tavrik::kChartFileSource:
            // What the caches hold of that name came before this file: a draw between a list's
            // change and the deletion it brings may have opened the earlier file again, or found
            // it gone and remembered the name as failed.
            changes.emplace_back(baseName, kind);
            chartArrived = true;
            break;
        default: break;
        }
    }
    if (!changes.empty()) WithRenderPaused([&changes] { ApplyChartFileChanges(changes); });
    if (chartArrived) MarkChartSetChanged();
}

}  // namespace

void MarkChartSetChanged()
{
    Tavrik::g_chartSetChangedAt = Tavrik::SteadyNowNs();
    Tavrik::g_chartSetChanged = true;
}

void SetAsideReportedDamage(WorkspaceSession& session)
{
    if (g_sessionLink == nullptr) return;
    for (const std::string& fileName : g_sessionLink->TakeReported()) {
        // A draw that read the damaged copy before it was set aside can report it after its
        // replacement has come: the workspace's own copy is not set aside again.
        if (g_sessionLink->HoldsWorkspaceCopy(fileName)) continue;
        session.SetAsideDamagedFile(fileName);
    }
    // A chart held by another program is left as it is; the redraw a second from now asks for it
    // again.
    if (g_sessionLink->TakeUnavailable()) MarkChartSetChanged();
    // One that cannot be read for good is left as it is too, remembered as failed where it was
    // opened: no redraw would mend it. The user is told, once.
    const std::vector<UnreadableFile> unreadable = g_sessionLink->TakeUnreadableNotTold();
    if (!unreadable.empty()) session.unreadableFilesCallbacks.Notify(unreadable);
}

void ApplyChartFileChanges(const std::vector<std::pair<std::string, int>>& changes)
{
    bool drawnChanged = false;
    for (const auto& [baseName, kind] : changes)
        drawnChanged = Tavrik::NotifyChartFileChanged(kind, baseName) || drawnChanged;
    if (drawnChanged) MarkChartSetChanged();
}

void RegisterWorkspaceCallbacks(WorkspaceSession& session, MarkAttachedChartsDirty markChartsDirty)
{
    // One link per session, kept as long as the program's session lives.
    static std::unique_ptr<SessionWorkspaceLink> link;
    link = std::make_unique<SessionWorkspaceLink>(session);
    g_sessionLink = link.get();
    Tavrik::SetWorkspaceLink(link.get());

    auto previousState = std::make_shared<int>(kSessionUnusable);
    session.stateCallbacks.Add([&session, previousState, markChartsDirty] {
        if (session.state != *previousState && session.state == kSessionUsable && markChartsDirty) markChartsDirty();
        *previousState = session.state;
    });
    session.listLoadedCallbacks.Add([&session] {
        if (!session.files.empty() && session.IsFileLocal(kCatalogName))
            Tavrik::UpdateAndRedrawAll([&session] { ReloadCatalogKeepingLocalCharts(session); });
    });
    session.listClearedCallbacks.Add([] { Tavrik::UpdateAndRedrawAll([] { Tavrik::DropChartCatalog(); }); });
    session.filesChangedCallbacks.Add([&session](const std::set<std::string>& names, bool downloaded) {
        OnFilesChanged(session, names, downloaded);
    });
}
