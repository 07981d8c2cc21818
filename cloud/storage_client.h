// The nine requests of the workspace storage service. Each takes a client that the caller has
// prepared (time-outs, abort flag) and returns a result code; none keeps state between calls.
// Every request body is the compact JSON of the request, keys in byte order, as one enciphered
// field; "/storage/5" appends the framed compressed chunks after it.
#pragma once

#include "cloud/workspace_file_entry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tavrik {
class RawHttp;
}

// Result codes of the workspace operations.
enum StorageResult : int {
    kStorageOk = 0,
    kStorageLocked = 1,          // lock: held by another session; sync: not possible now
    kStorageWrongUser = 2,
    kStorageBadArgument = 3,     // also a wrong password
    kStorageUnusable = 6,        // the session has no workspace
    kStorageLockedByOther = 7,   // a change request under a lock that is not ours
    kStorageTooLarge = 8,        // a file above kMaxUploadBytes
    kStorageNoRoom = 10,         // the workspace quota would be passed
    kStorageCommitRefused = 11,  // the staged uploads are incomplete or not what was listed
    kStorageNetworkError = 13,
    kStorageLocalFileError = 14,
    kStorageHashMismatch = 15,
    kStorageConfigError = 16,
    kStorageSessionChanged = 17,
    // The service discarded the staged changes and still found them wrong, time after time.
    kStorageRestartsExhausted = 18,
};

// Files are sent in chunks of this many bytes, each compressed on its own.
inline constexpr std::int64_t kStorageChunkBytes = 102400;
// A request carries chunks until its body passes this many bytes.
inline constexpr std::size_t kUploadBatchBytes = 0x100000;
// The service keeps no file larger than this.
inline constexpr std::int64_t kMaxUploadBytes = 0x10000000;

// Number of chunks of a file of `size` bytes.
constexpr std::int64_t ChunkCount(std::int64_t size) noexcept
{
    return size / kStorageChunkBytes + (size % kStorageChunkBytes != 0 ? 1 : 0);
}

// What one "/storage/5" request carries besides the chunks.
struct StorageUploadDescription {
    std::string name;
    std::uint64_t fileHash = 0;
    std::int32_t size = 0;
    std::string deviceId;
    std::int64_t fromNum = 0;  // number of the first chunk in the request
};

int StorageListFiles(Tavrik::RawHttp& client, const std::string& space, std::vector<WorkspaceFileEntry>* out,
                     const std::string& deviceId);
// Downloads the whole file into `localPath` (replacing what is there) and checks its hash; after
// any failure past the argument checks no file is left at `localPath`.
int StorageDownloadFile(Tavrik::RawHttp& client, const std::string& space, const WorkspaceFileEntry& file,
                        const std::string& localPath, const std::string& deviceId);
std::pair<std::int64_t, int> StorageLock(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                                         const std::string& user, std::uint64_t passwordHash, bool force);
int StorageUnlock(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                  std::uint64_t passwordHash, const std::string& deviceId, std::int64_t lockUid);
int StorageUploadChunks(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                        std::uint64_t passwordHash, const StorageUploadDescription& description, std::int64_t lockUid,
                        const std::uint8_t* chunks, std::size_t length);
// Sends the file from chunk `firstChunk` on, in requests of just over kUploadBatchBytes.
int StorageUploadFile(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                      std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash,
                      const std::uint8_t* bytes, std::int64_t size, std::uint64_t fileHash, const std::string& name,
                      std::int64_t firstChunk);
int StorageRemoveFile(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                      std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash,
                      const std::string& name);
// The staged changes; each entry's `state` holds the number of chunks the service has received.
int StorageListPending(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                       std::uint64_t passwordHash, std::vector<WorkspaceFileEntry>* out);
int StorageDiscardPending(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                          std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash);
int StorageCommitPending(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                         std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash);

// XXH64 (seed 0), the hash of file contents and passwords.
std::uint64_t StorageHash(const void* bytes, std::size_t length);
