// The one object that mirrors the cloud workspace in the local data folder: the workspace name,
// whether the session is usable, the server's file list with a local state per file, the edit
// lock, and the lists of subscribers through which the rest of the program learns of changes.
//
// Every change of the list or of the edit lock is written first, as the file-list record in one
// settings transaction, and made in memory only once that write has committed; so a restart
// resumes with exactly the states the last successful operation left.
//
// The contract with every editor of a workspace file: before writing the file, call
// MarkFileChanged with its workspace name and write nothing when it returns false; before
// deleting one, call RemoveFile, which deletes the local copy itself.
//
// All operations run on the UI thread; background tasks touch the session only in their
// completions, which the task manager runs on that thread. Only the look-ups that the chart
// library makes while it opens files on the render thread (IsFileLocalOrNoWorkspace,
// InSyncCopy) take a lock, which the UI thread holds while it replaces the list or the name.
#pragma once

#include "cloud/file_list_record.h"
#include "cloud/local_damage.h"
#include "cloud/set_aside_changes.h"
#include "cloud/unreadable_files.h"
#include "cloud/workspace_callback_list.h"
#include "cloud/workspace_file_entry.h"
#include "store/config_recovery.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tavrik {
class RawHttp;
class SqliteBase;
}

// Time-outs in seconds of the session's storage requests: the longest pause in sending, between
// received pieces, and before the first reply bytes.
struct StorageTimeouts {
    std::int32_t send = 30;
    std::int32_t receive = 30;
    std::int32_t firstAnswer = 60;
};

// Values of WorkspaceSession::state.
inline constexpr std::int32_t kSessionUnusable = 0;
inline constexpr std::int32_t kSessionUsable = 2;

// Settings keys of the workspace name and of the file-list record.
inline constexpr char kWorkspaceNameKey[] = "TAVRIK.WSNM";
inline constexpr char kFileListKey[] = "TAVRIK.FLST";
// Settings key that is "1" while this copy's chart changes wait to go back into the workspace's
// catalogue (see ChartChangesWaiting).
inline constexpr char kChartChangesWaitingKey[] = "TAVRIK.CHPB";
// Settings key that is "1" while a catalogue rebuilt in place of the workspace's own damaged copy
// is to take the workspace's charts this copy has not fetched (see RebuiltCatalogueFilling).
inline constexpr char kRebuiltCatalogueFillingKey[] = "TAVRIK.CHFL";
// What the user must do again when damaged settings lost the workspace's name, or its file list
// (and with it the edit lock and which files of the data folder are the workspace's).
inline constexpr char kWorkspaceNameLostAdvice[] = "工作空间的名称未能读出，需要重新指定要打开的工作空间。";
inline constexpr char kFileListLostAdvice[] =
    "文件列表未能读出，需要重新开始编辑；数据文件夹中与工作空间不同的文件将另存在旁边，不会被服务器上的版本覆盖，"
    "工作空间中没有的文件将在下次同步时上传。";

// The settings that a damaged settings database hands on to the fresh one (RecoverDamagedConfig):
// the workspace's name and the file-list record, each only when it is whole (a name the service
// would take, a record that parses), with what the user must do again when it is not.
std::vector<Tavrik::CarriedSetting> WorkspaceCarriedSettings();

class WorkspaceSession {
public:
    // The program's session, created empty on first use.
    static WorkspaceSession& Instance();

    // Tests own sessions of their own; the program uses Instance().
    WorkspaceSession() = default;
    WorkspaceSession(const WorkspaceSession&) = delete;
    WorkspaceSession& operator=(const WorkspaceSession&) = delete;

    // Where the session keeps its record and its files, and the identifier it sends. Until this
    // is called, the program's settings database, "<application folder>data/" and the
    // engine's device identifier are used.
    void UseStorage(Tavrik::SqliteBase* configDatabase, const std::string& dataFolder, const std::string& deviceId);

    // Reads the workspace name and the stored record; see LoadWorkspace.
    void Load();
    // Forgets the workspace: name, state, list and edit lock (the stored record is kept).
    void Reset();

    // Copies the entry of that name (compared upper-cased); false when it is not listed.
    bool LookupFile(const std::string& fileName, WorkspaceFileEntry& out) const;
    // Copies the entry at the position; false outside the list.
    bool GetFileAt(int position, WorkspaceFileEntry& out) const;
    // The entry of that name, or files.end() when it is not listed.
    std::vector<WorkspaceFileEntry>::iterator FindFile(const std::string& fileName);
    std::vector<WorkspaceFileEntry>::const_iterator FindFile(const std::string& fileName) const;
    // The file is listed and present in the data folder (InSync, Modified or Added).
    bool IsFileLocal(const std::string& fileName) const;
    // There is no workspace (the data folder is the user's own), or IsFileLocal. Safe on any
    // thread: the chart library asks it when it opens a file on the render thread.
    bool IsFileLocalOrNoWorkspace(const std::string& fileName) const;
    // The listed hash and size of a file whose local copy is in sync; false for any other file.
    // Safe on any thread: the chart library checks a cell against it when it opens the cell on
    // the render thread.
    bool InSyncCopy(const std::string& fileName, std::uint64_t& hash, std::int32_t& size) const;
    // How the local file stands to the copy the file list records for it in sync: kNotCompared
    // when it is not in sync or cannot be read whole. Any thread.
    enum class InSyncComparison { kNotCompared, kSame, kDiffers };
    InSyncComparison CompareWithInSyncCopy(const std::string& fileName) const;

    // Record the named files as changed locally (unlisted names become Added entries). False,
    // with nothing changed, outside edit mode, while a refresh is pending, for a name that is no
    // data-folder name (Tavrik::IsDataFolderName) or when the record cannot be stored.
    bool MarkFileChanged(const std::string& fileName);
    bool MarkFilesChanged(const std::vector<std::string>& fileNames);
    // Record the named files as removed locally and delete their local copies. False as above,
    // and then no file is deleted.
    bool RemoveFile(const std::string& fileName);
    bool RemoveFiles(const std::vector<std::string>& fileNames);

    // The data folder, with a trailing separator.
    std::string DataFolder() const;
    // The path of a workspace file in the data folder.
    std::string LocalPath(const std::string& fileName) const;
    std::string SessionDeviceId() const;
    Tavrik::SqliteBase* ConfigDatabase() const noexcept;

    // The edit data as the record stores it.
    WorkspaceEditData EditData() const;
    // Writes the record of `list` with `edit` (and `states` replacing some states) in one
    // settings transaction, with `alongside` (another setting to store) when given; false when
    // it cannot be written or stored.
    bool StoreRecord(const std::vector<WorkspaceFileEntry>& list, const WorkspaceEditData& edit,
                     const std::map<std::string, int>& states = {}, const std::function<bool()>& alongside = {});
    // Replaces the list and rebuilds the index (and what InSyncCopy answers).
    void ReplaceFiles(std::vector<WorkspaceFileEntry> list);
    // Deletes a workspace file from the data folder; a failure is ignored.
    void DeleteLocalFile(const std::string& fileName) const;
    // A client for one storage exchange, with the session's time-outs.
    std::unique_ptr<Tavrik::RawHttp> NewClient() const;

    // Asks the service for a fresh list in the background; with `wait`, list tasks already
    // queued or running complete first. refreshPending stays set until a list is merged.
    void RefreshFileList(bool wait);
    // Submits a background download of a listed NotDownloaded file; true when submitted (never
    // while the data folder cannot be made, DataFolderFault). The key lets the submitter find or
    // drop its own downloads in the task manager.
    bool StartDownload(const std::string& fileName, std::int32_t key);
    // Merges a server list into the local states (the list task's completion). A changed or
    // removed file whose server version moved since the change began is never uploaded over
    // the newer version: see changesSetAsideCallbacks. After a load without a file-list record,
    // the first merge also lists the data folder's workspace files that neither list holds as
    // added here (UnrecordedLocalFiles), tells changesSetAsideCallbacks of them, and tells
    // filesChangedCallbacks that they have come (downloaded true), so that they are read.
    void MergeServerList(const std::vector<WorkspaceFileEntry>& serverList);

    // True when the overlay store (a workspace file listed as local) is, when in sync, still the
    // workspace's copy (the file list's size and hash), reads whole and has the overlay form
    // (Tavrik::CheckLstFile). A damaged one or one no longer the workspace's copy is set aside
    // (SetAsideDamagedFile), a missing one forgotten (RemakeDataFolder when the whole folder
    // went); one the system refuses to read for a lasting reason, or the workspace's own copy
    // damaged, is left as it is and reported to the chart library's link, which tells the user
    // once; false then, and while another program holds the store locked.
    bool CheckLocalStore(const std::string& fileName);
    // A local file that did not read (damaged, or gone) is set aside (KeepDamagedDataFile) and
    // its entry wants the workspace's copy again (NotDownloaded; an Added file, of which the
    // workspace has none, leaves the list); what holds it open is told through
    // filesChangedCallbacks, the user through localDamageCallbacks. False, with nothing changed,
    // for a file that is not listed as local, while the data folder cannot be made again (the
    // files went with it: RemakeDataFolder), or when the file cannot be moved or the record
    // stored.
    bool SetAsideDamagedFile(const std::string& fileName);
    // When the data folder has gone while the program ran, makes it again and forgets that the
    // listed files are there (as a start does, ForgetMissingFiles), so that they are fetched
    // again; tells localDamageCallbacks. When it cannot be made (its name taken by a file, its
    // parent not writable), tells localDamageCallbacks why, once, keeps the list as it is and
    // holds downloads back (DataFolderFault) until the folder stands; once it does, by whatever
    // hand, the list follows as after a remaking. False when the folder is there and was.
    bool RemakeDataFolder();
    // Why the data folder, gone, could not be made again at the last try; empty while it stands.
    const std::string& DataFolderFault() const noexcept { return dataFolderFault_; }

    // Takes the edit lock; the result code (0 also when already editing, 6 without a workspace).
    // After the lock was lost (lockLost) it asks the service again, keeping every local change.
    int BeginEdit(const std::string& userName, const std::string& password, int force);
    // True while this copy's chart changes (charts imported or removed here and not
    // synchronised) wait to go back into the workspace's catalogue: a damaged catalogue that
    // held them was set aside (SetAsideDamagedFile) and the workspace's copy fetched in its
    // place. Kept in the settings, so that a start before that copy has come puts them back too.
    bool ChartChangesWaiting() const;
    // Records that the waiting chart changes are back in the catalogue.
    bool ForgetChartChangesWaiting();
    // Records a file listed as local as changed here (Modified; an added one stays added), in or
    // out of edit mode and while a refresh is pending: a recovery that has put this copy's own
    // unsynchronised changes back into a fresh copy of the workspace's file, for the next
    // synchronisation to upload (as the changes kept after a lost lock wait outside edit mode).
    // False when the file is not listed as local or the record cannot be stored.
    bool RecordRecoveredChange(const std::string& fileName);
    // Records a file listed in sync as changed here (RecordRecoveredChange): the workspace's own
    // copy does not read, and this copy is about to write one rebuilt from what the data folder
    // holds, for the next synchronisation to put in its place. For the catalogue, records first
    // that it is filling (RebuiltCatalogueFilling). False when it cannot be recorded.
    bool RecordRebuiltFile(const std::string& fileName);
    // True while a catalogue rebuilt in place of the workspace's own damaged copy is to take the
    // workspace's charts that this copy had not fetched (Tavrik::RebuiltCatalogueFill). Kept in
    // the settings, so that a start in the middle goes on fetching them.
    bool RebuiltCatalogueFilling() const;
    bool ForgetRebuiltCatalogueFilling();
    // How many downloads of the file's listed copy, since the workspace was loaded, brought bytes
    // that do not match the listed hash (the workspace's copy is damaged, or was spoiled on the
    // way); 0 once the list holds another copy of it.
    int MismatchedDownloads(const std::string& fileName) const;
    // Counts one such download of the copy with that hash (the download task's completion).
    void CountMismatchedDownload(const std::string& fileName, std::uint64_t hash);

    // Releases the lock and discards every change that was not synchronised; false only when
    // the record cannot be stored, and then nothing changed. After the lock was lost nothing is
    // discarded: the changes stay as they are, for the next edit to synchronise.
    bool EndEdit();
    // Stages every local change on the service, resuming interrupted uploads, and commits them.
    // A commit the service refuses for a damaged staged copy (kStorageCommitRefused) discards
    // the staged set and sends it again, a bounded number of times; a change request refused
    // for another session's lock (kStorageLockedByOther) sets lockLost.
    int UploadChanges();

    StorageTimeouts timeouts;

    std::string name;                     // workspace name; empty when none is configured
    std::int32_t state = kSessionUnusable;
    bool refreshPending = false;          // a list refresh was asked for and not merged yet
    std::vector<WorkspaceFileEntry> files;
    std::map<std::string, int> index;     // upper-cased name -> position in files
    bool editMode = false;
    std::int64_t lockUid = 0;             // the service's lock identifier; 0 when not editing
    std::string user;
    std::uint64_t passwordHash = 0;       // XXH64 of the password; 0 when not editing
    // The service answered a synchronisation that another session holds the lock (it was forced
    // away): the session still edits locally, but its lock id is void until BeginEdit renews it.
    bool lockLost = false;

    WorkspaceCallbackList<int, int> errorCallbacks;  // (code, operation: 3 list, 4 download)
    WorkspaceCallbackList<> stateCallbacks;
    WorkspaceCallbackList<> listLoadedCallbacks;
    WorkspaceCallbackList<> listClearedCallbacks;
    WorkspaceCallbackList<const std::set<std::string>&, bool> filesChangedCallbacks;  // (names, downloaded)
    WorkspaceCallbackList<bool> listRefreshedCallbacks;                               // (newFiles)
    // A merged list showed local changes begun from a version that another editor has since
    // replaced: the server's version was kept and each local one set aside (or its removal
    // dropped). Notified after the list was replaced.
    WorkspaceCallbackList<const std::vector<SetAsideChange>&> changesSetAsideCallbacks;
    // Local files were found damaged or gone, and set aside or forgotten (SetAsideDamagedFile,
    // RemakeDataFolder, or a load that found changed files gone). Notified after the list was
    // replaced.
    WorkspaceCallbackList<const LocalDamage&> localDamageCallbacks;
    // Local files that cannot be read and are left as they are (UnreadableFile): each told once,
    // by the engine pump (SetAsideReportedDamage).
    WorkspaceCallbackList<const std::vector<UnreadableFile>&> unreadableFilesCallbacks;

private:
    void RebuildIndex();
    // Turns entries whose file is missing from the data folder into what the disk holds:
    // present ones become NotDownloaded, added ones are dropped. True when anything changed.
    bool ForgetMissingFiles(std::vector<WorkspaceFileEntry>& list) const;
    // The files of `list` changed or added here whose file is missing from the data folder: their
    // unsynchronised changes are gone.
    std::vector<DamagedFile> LostChanges(const std::vector<WorkspaceFileEntry>& list) const;
    // One synchronisation, from listing the staged set to the commit.
    int Synchronise();
    // The list's entries for the files that UnrecordedLocalFiles finds beside `merged`, appended
    // as added; their names.
    std::vector<std::string> AdoptUnrecordedFiles(std::vector<WorkspaceFileEntry>& merged) const;

    // Held by the UI thread while it replaces the list or the name, and by the look-ups that
    // other threads make (IsFileLocalOrNoWorkspace, InSyncCopy).
    mutable std::mutex crossThreadMutex_;
    // Upper-cased name -> (hash, size) of the files in sync, for InSyncCopy.
    std::map<std::string, std::pair<std::uint64_t, std::int32_t>> inSyncCopies_;
    Tavrik::SqliteBase* configDatabase_ = nullptr;
    std::string dataFolder_;
    std::string deviceId_;
    std::string dataFolderFault_;
    // The workspace was loaded without a file-list record (none stored, or one that did not
    // parse): what the data folder holds is not known until the first list is merged.
    bool withoutRecord_ = false;
    // Upper-cased name -> (listed hash, count) of the downloads that did not match that hash.
    std::map<std::string, std::pair<std::uint64_t, int>> mismatchedDownloads_;
};

// The upper-cased form in which the session compares names (ASCII letters only).
std::string UpperName(const std::string& fileName);

// WorkspaceSession::Instance().Load(): resets the session, reads "TAVRIK.WSNM"; with a name the
// session becomes usable, asks for a fresh list and restores list and edit lock from the record
// (a record that does not parse is replaced by an empty text).
void LoadWorkspace();

// The data folder of the program's session, with a trailing separator.
std::string GetDataFolder();

// Drops queued downloads and returns once none is queued or running; the completions of running
// ones run meanwhile.
void CancelWorkspaceDownloads();
