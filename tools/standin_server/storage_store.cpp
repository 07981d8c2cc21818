// The stand-in's storage folder: JSON state files replaced atomically, content-addressed blobs.
#include "tools/standin_server/storage_store.h"

#include "core/mapped_file.h"
#include "core/text.h"
#include "net/service_call.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace Tavrik::Standin {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Keeps each workspace as a folder of small JSON state files beside blobs named by content hash
// and size. An upload waits as a part file described by an entry in the user's stage.json; a
// commit checks the parts against those entries, copies them to blobs, then swaps in a new
// manifest, and that swap is what makes the change visible. Readers start from the manifest and
// derive blob paths from its hash and size, so blobs must be in place before the manifest names
// them. Cleanup runs the other way round, removing blobs only after the manifest that dropped them
// has been replaced.
constexpr std::int64_t kChunkBytes = 102400;
constexpr char kManifestName[] = "manifest.json";
// What WriteJsonAtomically writes before the rename.
constexpr char kTemporarySuffix[] = ".tmp";

// The lock of a workspace's folder (see storage_store.h), held for as long as the object lives.
// Taken alone (LOCK_EX) it makes the folder when it is missing.
class SpaceLock {
public:
    // Blocks until the lock is granted. A shared lock does not create the folder, so looking into
    // an unknown workspace leaves nothing on disk; the lock is then simply not held, which callers
    // learn from Held().
    SpaceLock(const std::string& folder, int operation)
    {
        if (operation == LOCK_EX) {
            std::error_code ignored;
            fs::create_directories(folder, ignored);
        }
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        int locked;
        do {
            // A signal can interrupt the wait, so EINTR means trying again; other errors end the
            // loop and leave the object without a lock.
            locked = flock(fd_, operation);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SpaceLock()
    {
        // Closing the descriptor is what releases the flock, so there is no separate unlock.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock while the other object still
    // counts on it.
    SpaceLock(const SpaceLock&) = delete;
    SpaceLock& operator=(const SpaceLock&) = delete;

    bool Held() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Sixteen hexadecimal digits and the terminating NUL fill the 17 bytes exactly. The key depends on
// letter case, so callers that want names matched in either case pass them through Upper first.
std::string KeyOf(const std::string& text)
{
    char key[17];
    std::snprintf(key, sizeof(key), "%016llX", static_cast<unsigned long long>(XXH64(text.data(), text.size(), 0)));
    return key;
}

std::string Upper(std::string text)
{
    ToUpperAscii(text);
    return text;
}

// Does not throw on bad content: a missing file gives a null value and a malformed one a discarded
// value. Neither is an array or an object, so the type checks in the callers cover both cases.
json ReadJson(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return json();
    return json::parse(file, nullptr, false);
}

// The flags are a parameter so that the same helper can flush a directory, which needs
// O_DIRECTORY, as well as a file.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Writes the document beside its place, flushes it to the disk and renames it over the old one.
bool WriteJsonAtomically(const std::string& path, const json& document)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    const std::string temporary = path + kTemporarySuffix;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << document.dump();
        // The stream must be flushed and, by the end of this block, closed before the fsync below,
        // which only reaches bytes already handed to the system.
        if (!file.flush()) return false;
    }
    if (!SyncPath(temporary, O_RDONLY)) return false;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return false;
    // The rename is an entry in the directory, so the directory is flushed too; otherwise a power
    // loss could bring the old document back.
    return SyncPath(fs::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
}

// Rounds up to whole chunks: 250000 bytes are two full chunks (204800) and a rest of 45200, so 3;
// exactly 102400 bytes are 1, and 0 bytes are 0.
std::int64_t ChunksOf(std::int64_t size)
{
    return size / kChunkBytes + (size % kChunkBytes != 0 ? 1 : 0);
}

// The part file holds exactly the announced bytes and they hash to the announced value.
bool PartMatches(const std::string& path, const StagedEntry& entry)
{
    // The cheap count comes first, so an upload still lacking chunks is turned down without
    // mapping or hashing its bytes.
    if (entry.chunks != ChunksOf(entry.size)) return false;
    MappedFile part;
    if (!part.Open(path) || !part.Map() || part.size != entry.size) return false;
    return XXH64(part.data, static_cast<std::size_t>(part.size), 0) == entry.hash;
}

std::string BlobName(std::uint64_t hash, std::int64_t size)
{
    // At most 16 digits, a dash, 20 characters of size and the NUL, 38 bytes in all, so 48 cannot
    // truncate.
    char name[48];
    std::snprintf(name, sizeof(name), "%016llX-%lld", static_cast<unsigned long long>(hash),
                  static_cast<long long>(size));
    return name;
}

// The blob names of every entry of a manifest, whatever its file's name; none for a manifest that
// is there but does not read whole, which names blobs nobody can tell. No manifest names none.
std::optional<std::set<std::string>> NamedBlobs(const std::string& manifestPath)
{
    std::set<std::string> names;
    std::error_code error;
    // An error while looking is not taken for absence: it falls through to the read, and if that
    // fails too the result is nullopt rather than an empty set, which would mark all blobs for
    // removal.
    if (!fs::exists(manifestPath, error) && !error) return names;
    const json manifest = ReadJson(manifestPath);
    if (!manifest.is_array()) return std::nullopt;
    for (const json& item : manifest) {
        if (!item.is_object() || !item.contains("hash") || !item.contains("size") || !item["hash"].is_number_unsigned() ||
            !item["size"].is_number_integer())
            return std::nullopt;
        names.insert(BlobName(item["hash"].get<std::uint64_t>(), item["size"].get<std::int64_t>()));
    }
    return names;
}

}  // namespace

bool IsPlainFileName(const std::string& name)
{
    if (!IsValidItemName(name)) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

StorageStore::StorageStore(std::string root) : root_(std::move(root)) {}

std::string StorageStore::SpaceFolder(const std::string& space) const
{
    return root_ + "/" + KeyOf(space);
}

std::string StorageStore::StagingFolder(const std::string& space, const std::string& user) const
{
    return SpaceFolder(space) + "/staging/" + KeyOf(user);
}

// A missing or unreadable manifest reads as an empty list, and a missing field takes its default.
std::vector<StoredFile> StorageStore::Files(const std::string& space) const
{
    std::vector<StoredFile> files;
    const json manifest = ReadJson(SpaceFolder(space) + "/" + kManifestName);
    if (!manifest.is_array()) return files;
    for (const json& item : manifest) {
        StoredFile file{item.value("name", ""), item.value("hash", std::uint64_t{0}), item.value("size", std::int64_t{0}),
                        item.value("time", std::int64_t{0}), item.value("uploader", "")};
        if (IsPlainFileName(file.name)) files.push_back(std::move(file));
    }
    return files;
}

std::string StorageStore::BlobPath(const std::string& space, const StoredFile& file) const
{
    return SpaceFolder(space) + "/blobs/" + BlobName(file.hash, file.size);
}

std::optional<StoredFile> StorageStore::FindCommitted(const std::string& space, const std::string& name,
                                                      MappedFile& blob) const
{
    // Held until the blob is open and mapped, so no commit can unlink it between the manifest
    // lookup and the open. After that the mapping keeps the bytes readable even if the name goes.
    const SpaceLock shared(SpaceFolder(space), LOCK_SH);
    std::optional<StoredFile> found;
    // The loop runs on after a match, so of two entries differing only in case the last wins, as
    // it does in Commit's position map.
    for (const StoredFile& file : Files(space))
        if (Upper(file.name) == Upper(name)) found = file;
    if (found && blob.Open(BlobPath(space, *found))) blob.Map();
    return found;
}

void StorageStore::RemoveUnnamedBlobs(const std::string& space) const
{
    const std::optional<std::set<std::string>> named = NamedBlobs(SpaceFolder(space) + "/" + kManifestName);
    // Without a readable list no blob can be told to be unused, so none is removed.
    if (!named) return;
    std::error_code error;
    for (const auto& blob : fs::directory_iterator(SpaceFolder(space) + "/blobs", error)) {
        std::error_code ignored;
        // Temporaries go as well, since their names end in a suffix that BlobName does not
        // produce.
        if (!named->contains(blob.path().filename().string())) fs::remove(blob.path(), ignored);
    }
}

void StorageStore::ClearLeftovers(const std::string& space)
{
    std::error_code error;
    // Checked before locking, because taking the lock alone would create the folder of a workspace
    // that has none.
    if (!fs::is_directory(SpaceFolder(space), error)) return;
    const SpaceLock alone(SpaceFolder(space), LOCK_EX);
    if (!alone.Held()) return;
    fs::remove(SpaceFolder(space) + "/" + kManifestName + kTemporarySuffix, error);
    RemoveUnnamedBlobs(space);
}

std::optional<LockRecord> StorageStore::Lock(const std::string& space) const
{
    const json lock = ReadJson(SpaceFolder(space) + "/lock.json");
    if (!lock.is_object()) return std::nullopt;
    return LockRecord{lock.value("user", ""), lock.value("hwid", ""), lock.value("lockUid", std::int64_t{0})};
}

bool StorageStore::SetLock(const std::string& space, const LockRecord& lock)
{
    return WriteJsonAtomically(SpaceFolder(space) + "/lock.json",
                               json{{"user", lock.user}, {"hwid", lock.deviceId}, {"lockUid", lock.lockUid}});
}

bool StorageStore::ClearLock(const std::string& space)
{
    std::error_code error;
    // Removing a file that is not there is no error, so clearing a lock nobody holds succeeds.
    fs::remove(SpaceFolder(space) + "/lock.json", error);
    return !error;
}

std::vector<StagedEntry> StorageStore::Staged(const std::string& space, const std::string& user) const
{
    std::vector<StagedEntry> entries;
    const json stage = ReadJson(StagingFolder(space, user) + "/stage.json");
    if (!stage.is_array()) return entries;
    for (const json& item : stage) {
        StagedEntry entry{item.value("name", ""), item.value("hash", std::uint64_t{0}), item.value("size", std::int64_t{0}),
                          item.value("chunks", std::int64_t{0}), item.value("removal", false)};
        if (IsPlainFileName(entry.name)) entries.push_back(std::move(entry));
    }
    return entries;
}

bool StorageStore::SetStaged(const std::string& space, const std::string& user, const std::vector<StagedEntry>& entries)
{
    json stage = json::array();
    for (const StagedEntry& entry : entries)
        stage.push_back({{"name", entry.name}, {"hash", entry.hash}, {"size", entry.size}, {"chunks", entry.chunks},
                         {"removal", entry.removal}});
    return WriteJsonAtomically(StagingFolder(space, user) + "/stage.json", stage);
}

std::string StorageStore::PartPath(const std::string& space, const std::string& user, const std::string& name) const
{
    // The name is uppercased before hashing, so "a.txt" and "A.TXT" share one part file, just as
    // Commit treats them as one file.
    return StagingFolder(space, user) + "/parts/" + KeyOf(Upper(name)) + ".part";
}

void StorageStore::RemovePart(const std::string& space, const std::string& user, const std::string& name)
{
    std::error_code ignored;
    fs::remove(PartPath(space, user, name), ignored);
}

bool StorageStore::DiscardStaged(const std::string& space, const std::string& user)
{
    std::error_code error;
    fs::remove_all(StagingFolder(space, user), error);
    return !error;
}

// Works out the whole new list in memory first, so Incomplete and OverQuota return before any blob
// is written. The staged set is discarded only on success; the other outcomes leave it in place.
CommitOutcome StorageStore::Commit(const std::string& space, const std::string& user, const std::string& deviceId,
                                   std::int64_t quotaBytes, const std::function<void()>& beforeManifest)
{
    const SpaceLock alone(SpaceFolder(space), LOCK_EX);
    const std::vector<StagedEntry> staged = Staged(space, user);
    std::vector<StoredFile> files = Files(space);
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < files.size(); ++i) position[Upper(files[i].name)] = i;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Removals are only marked here, since erasing from files would shift the indexes held in
    // position.
    std::vector<bool> removed(files.size(), false);
    std::vector<StoredFile> added;
    for (const StagedEntry& entry : staged) {
        const auto found = position.find(Upper(entry.name));
        if (entry.removal) {
            if (found != position.end()) removed[found->second] = true;
            continue;
        }
        if (!PartMatches(PartPath(space, user, entry.name), entry)) return CommitOutcome::Incomplete;
        const StoredFile file{entry.name, entry.hash, entry.size, now, deviceId};
        // A replacement keeps its predecessor's place in the list; new files are appended after
        // the old ones.
        if (found != position.end()) files[found->second] = file;
        else added.push_back(file);
    }
    std::vector<StoredFile> next;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!removed[i]) next.push_back(files[i]);
    next.insert(next.end(), added.begin(), added.end());
    // The quota is measured on the resulting list, so removals and replacements in the same set
    // make room. With files of 600 and 300 and a quota of 1000, replacing the 300 by 500 gives
    // 1100 and is refused; removing the 600 as well gives 500 and passes. A total equal to the
    // quota passes.
    for (const StoredFile& file : next) total += file.size;
    if (total > quotaBytes) return CommitOutcome::OverQuota;

    // Blobs first: a crash before the manifest rename leaves only unreferenced blobs behind.
    std::error_code error;
    fs::create_directories(SpaceFolder(space) + "/blobs", error);
    for (const StagedEntry& entry : staged) {
        if (entry.removal) continue;
        const std::string blob = BlobPath(space, StoredFile{entry.name, entry.hash, entry.size, 0, {}});
        // The name carries hash and size, so a blob already there is taken to hold the same
        // contents and is not copied again.
        if (fs::exists(blob)) continue;
        const std::string temporary = blob + kTemporarySuffix;
        // copy_file without an overwrite option fails on an existing target, so a temporary left
        // by a killed commit has to go first.
        fs::remove(temporary, error);
        // The copy is flushed before it gets its final name, so a blob name does not appear on
        // half-written contents, which the exists check above would then accept.
        if (!fs::copy_file(PartPath(space, user, entry.name), temporary, error) || !SyncPath(temporary, O_RDONLY) ||
            std::rename(temporary.c_str(), blob.c_str()) != 0)
            return CommitOutcome::WriteFailed;
    }
    if (beforeManifest) beforeManifest();
    json manifest = json::array();
    for (const StoredFile& file : next)
        manifest.push_back({{"name", file.name}, {"hash", file.hash}, {"size", file.size}, {"time", file.time},
                            {"uploader", file.uploader}});
    if (!WriteJsonAtomically(SpaceFolder(space) + "/" + kManifestName, manifest)) return CommitOutcome::WriteFailed;
    DiscardStaged(space, user);
    // Alone in the workspace, so no other commit is between its blobs and its manifest.
    if (alone.Held()) RemoveUnnamedBlobs(space);
    return CommitOutcome::Committed;
}

}  // namespace Tavrik::Standin
