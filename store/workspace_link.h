// What the chart library needs of the cloud workspace, and what the workspace calls back.
//
// The workspace session is built above this library, so the chart library cannot call it
// directly: the workspace installs an implementation of this interface when its session starts
// and removes it when it ends. Without one there is no workspace: every file of the data folder
// counts as local (opening it then decides whether it is there) and a changed file is recorded
// nowhere. That is what a data folder filled by hand, and every test of the chart library, needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace Tavrik {

class WorkspaceLink {
public:
    virtual ~WorkspaceLink() = default;

    // True when the workspace has the file (name without folder) in the local data folder.
    virtual bool IsFileLocal(const std::string& fileName) = 0;
    // Records that the program changed the file (name without folder), so that the workspace
    // uploads it.
    virtual void MarkFileChanged(const std::string& fileName) = 0;
    // False when the workspace holds the file (name without folder) as a copy of its own, in
    // sync, and `bytes`, the local file's whole content, are not that copy byte for byte: it was
    // damaged since. True when nothing is known to compare them with. Costs a read of them all.
    virtual bool MatchesWorkspaceCopy(const std::string& /*fileName*/, std::span<const std::uint8_t> /*bytes*/)
    {
        return true;
    }
    // True when the file at `path` is a workspace file of the local data folder in sync with the
    // workspace: the program only reads it, and must leave its bytes the workspace's copy. Any
    // thread.
    virtual bool IsInSyncFile(const std::string& /*path*/) { return false; }
    // Records that reading the file (name without folder) found it damaged or gone, so that the
    // workspace sets it aside and fetches its own copy; when the damaged file is the workspace's
    // copy itself, fetching it again would bring the same bytes back, so the user is told instead,
    // once. Any thread may call it; the workspace acts on it later, on its own thread.
    virtual void ReportDamagedFile(const std::string& /*fileName*/) {}
    // Records that the system refuses to read the file (name without folder) for a lasting reason
    // (no read permission, a disk read error; `systemError` the errno, 0 when none is known): the
    // file is left as it is, and the user is told once. Any thread; acted on later.
    virtual void ReportUnreadableFile(const std::string& /*fileName*/, int /*systemError*/) {}
    // Records that the file (name without folder) is there but could not be read now (another
    // program holds it locked, or the system refused it for the moment): it is not damaged, and
    // the workspace has the charts drawn again later, which tries it again. Any thread.
    virtual void ReportUnavailableFile(const std::string& /*fileName*/) {}
    // True when the workspace has a copy of its own of the file (name without folder), one this
    // copy did not only add, and the local file at `path` is not that copy (it was changed here,
    // or damaged since): a local file that does not read is then better replaced by the
    // workspace's copy than rebuilt from what the data folder holds. Costs a read of the whole
    // file.
    virtual bool HoldsOtherCopy(const std::string& /*fileName*/, const std::string& /*path*/) { return false; }
    // Records the file (name without folder), in sync, as changed here, in or out of edit mode:
    // the workspace's own copy does not read, this copy is about to write one rebuilt from what the
    // data folder holds, and the next synchronisation is to put it in that copy's place. A
    // catalogue so rebuilt lacks the workspace's charts this copy has not fetched: the workspace
    // fetches them into it before it lets it go up. False when it cannot be recorded. On the UI
    // thread.
    virtual bool RecordRebuiltFile(const std::string& /*fileName*/) { return true; }
};

// The installed link, null when none. Installed and removed on the UI thread only, with the
// render thread paused.
WorkspaceLink* GetWorkspaceLink() noexcept;
void SetWorkspaceLink(WorkspaceLink* link) noexcept;

// Through the installed link; without one, true and nothing (IsInSyncWorkspaceFile: false).
bool IsWorkspaceFileLocal(const std::string& fileName);
bool IsInSyncWorkspaceFile(const std::string& path);
void MarkWorkspaceFileChanged(const std::string& fileName);
bool MatchesWorkspaceCopy(const std::string& fileName, std::span<const std::uint8_t> bytes);
void ReportDamagedWorkspaceFile(const std::string& fileName);
void ReportUnavailableWorkspaceFile(const std::string& fileName);
void ReportUnreadableWorkspaceFile(const std::string& fileName, int systemError);
bool WorkspaceHoldsOtherCopy(const std::string& fileName, const std::string& path);
bool RecordRebuiltWorkspaceFile(const std::string& fileName);

// The three callbacks that the workspace's event handlers run.

// A map view's flags as the chart library reads them: when the view is attached to the
// renderer, sets its dirty flag to true by an exchange and returns the old value; a detached
// view gives false and is left alone.
bool MarkChartDirty(const std::atomic<bool>& attached, std::atomic<bool>& dirty) noexcept;
// Loads the catalogue of the chart library and, on success, tells the catalogue-loaded listener.
// A cells.cat that is there but does not read is the workspace's to replace when it holds another
// copy (WorkspaceHoldsOtherCopy): it is reported damaged (ReportDamagedWorkspaceFile) and left for
// the workspace to set aside and fetch again, since the data folder holds only the charts fetched
// so far and a catalogue rebuilt from them would leave out every other chart of the workspace.
// Otherwise (no workspace, a catalogue only added here, or the workspace's copy itself does not
// read) it is set aside and the catalogue rebuilt from the data folder
// (ChartLibrary::RecoverDamagedCatalog); one rebuilt in place of the workspace's own copy is this
// copy's change, which later loads take as it stands and the next synchronisation uploads. The
// catalogue-recovered listener is told first, then the catalogue-loaded one. False when no
// catalogue stands afterwards.
bool ReloadChartCatalog();
// Tells the catalogue-reset listener, then empties the chart library.
void DropChartCatalog();

}  // namespace Tavrik
