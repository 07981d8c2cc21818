// The stand-in's workspace storage on disk, in its own data folder, so that committed files,
// staged uploads and locks survive a restart:
//   <root>/<space key>/manifest.json           the committed file list (name, hash, size, time,
//                                              uploader); replaced atomically, the commit point
//   <root>/<space key>/blobs/<hash>-<size>     committed contents, never rewritten; a blob that
//                                              the manifest no longer names goes once a commit
//                                              has replaced the manifest
//   <root>/<space key>/lock.json               the edit lock (user, device id, lock id)
//   <root>/<space key>/staging/<user key>/stage.json and parts/<name key>.part
//                                              the user's staged change set and received bytes
// Keys are the XXH64 of the name in hexadecimal, so any name makes a valid file name; still only
// plain file names are kept (IsPlainFileName), since every client builds a path of its own from
// each listed name. Not thread-safe: the service serialises its calls. Stand-ins serving one data
// folder side by side keep apart through a lock of the workspace's folder (flock): a commit holds
// it alone, from its first blob to the removal of the blobs its manifest no longer names, and a
// download holds it shared while it finds its blob, so that a blob a committed manifest names is
// never removed.
#pragma once

#include "core/mapped_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tavrik::Standin {

struct StoredFile {
    std::string name;
    std::uint64_t hash = 0;
    std::int64_t size = 0;
    std::int64_t time = 0;
    std::string uploader;
};

struct StagedEntry {
    std::string name;
    std::uint64_t hash = 0;
    std::int64_t size = 0;
    std::int64_t chunks = 0;  // chunks received
    bool removal = false;
};

struct LockRecord {
    std::string user;
    std::string deviceId;
    std::int64_t lockUid = 0;
};

// A workspace file's name as clients may use it inside their data folders: an item name of the
// program (not empty, no leading '.', which also rules out "." and "..", at most 256 characters)
// without a path separator ('/' or '\\') or a control character (NUL included).
bool IsPlainFileName(const std::string& name);

// Why a commit was refused.
enum class CommitOutcome { Committed, Incomplete, OverQuota, WriteFailed };

class StorageStore {
public:
    explicit StorageStore(std::string root);

    // The committed files; an entry whose name is not plain (a folder kept from before the
    // check) is left out, and so never listed, served or committed again.
    std::vector<StoredFile> Files(const std::string& space) const;
    // The committed file of that name (ASCII letters in either case) with its contents mapped into
    // `blob`, found in one step against the commits of other stand-ins; none when it is not
    // listed. `blob` maps nothing when the contents cannot be read.
    std::optional<StoredFile> FindCommitted(const std::string& space, const std::string& name, MappedFile& blob) const;

    std::optional<LockRecord> Lock(const std::string& space) const;
    bool SetLock(const std::string& space, const LockRecord& lock);
    bool ClearLock(const std::string& space);

    // The user's staged changes; as with Files, entries whose names are not plain are left out.
    std::vector<StagedEntry> Staged(const std::string& space, const std::string& user) const;
    bool SetStaged(const std::string& space, const std::string& user, const std::vector<StagedEntry>& entries);
    // Where the received bytes of a staged upload are kept.
    std::string PartPath(const std::string& space, const std::string& user, const std::string& name) const;
    // Removes the received bytes of a staged upload, once its entry is dropped or replaced by a
    // removal.
    void RemovePart(const std::string& space, const std::string& user, const std::string& name);
    bool DiscardStaged(const std::string& space, const std::string& user);

    // Applies the user's staged set: every upload must be complete and match its hash, and the
    // new total must fit the quota; then the contents become blobs and the manifest is replaced
    // in one rename, so a crash leaves either the old list or the new one. `beforeManifest` runs
    // just before that rename (a test's fault hook). The blobs the new list does not name go then.
    CommitOutcome Commit(const std::string& space, const std::string& user, const std::string& deviceId,
                         std::int64_t quotaBytes, const std::function<void()>& beforeManifest);

    // What commits killed midway left of the workspace: blobs no manifest names, among them the
    // temporaries of blobs being written, and the manifest's own temporary. Nothing is removed
    // while the manifest is there but does not read.
    void ClearLeftovers(const std::string& space);

private:
    std::string SpaceFolder(const std::string& space) const;
    std::string BlobPath(const std::string& space, const StoredFile& file) const;
    // Removes every file of the workspace's blobs that its manifest does not name; with the
    // workspace's lock held alone.
    void RemoveUnnamedBlobs(const std::string& space) const;
    std::string StagingFolder(const std::string& space, const std::string& user) const;

    std::string root_;
};

}  // namespace Tavrik::Standin
