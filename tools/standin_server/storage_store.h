// The stand-in's workspace storage on disk, in its own data folder, so that committed files,
// staged uploads and locks survive a restart:
//   <root>/<space key>/manifest.json           the committed file list (name, hash, size, time,
//                                              uploader); replaced atomically, the commit point
//   <root>/<space key>/blobs/<hash>-<size>     committed contents, never rewritten
//   <root>/<space key>/lock.json               the edit lock (user, device id, lock id)
//   <root>/<space key>/staging/<user key>/stage.json and parts/<name key>.part
//                                              the user's staged change set and received bytes
// Keys are the XXH64 of the name in hexadecimal, so any name makes a valid file name; still only
// plain file names are kept (IsPlainFileName), since every client builds a path of its own from
// each listed name. Not thread-safe: the service serialises its calls.
#pragma once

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
    std::string BlobPath(const std::string& space, const StoredFile& file) const;

    std::optional<LockRecord> Lock(const std::string& space) const;
    bool SetLock(const std::string& space, const LockRecord& lock);
    bool ClearLock(const std::string& space);

    // The user's staged changes; as with Files, entries whose names are not plain are left out.
    std::vector<StagedEntry> Staged(const std::string& space, const std::string& user) const;
    bool SetStaged(const std::string& space, const std::string& user, const std::vector<StagedEntry>& entries);
    // Where the received bytes of a staged upload are kept.
    std::string PartPath(const std::string& space, const std::string& user, const std::string& name) const;
    bool DiscardStaged(const std::string& space, const std::string& user);

    // Applies the user's staged set: every upload must be complete and match its hash, and the
    // new total must fit the quota; then the contents become blobs and the manifest is replaced
    // in one rename, so a crash leaves either the old list or the new one. `beforeManifest` runs
    // just before that rename (a test's fault hook).
    CommitOutcome Commit(const std::string& space, const std::string& user, const std::string& deviceId,
                         std::int64_t quotaBytes, const std::function<void()>& beforeManifest);

private:
    std::string SpaceFolder(const std::string& space) const;
    std::string StagingFolder(const std::string& space, const std::string& user) const;

    std::string root_;
};

}  // namespace Tavrik::Standin
