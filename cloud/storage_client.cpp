// The storage requests: argument checks, request bodies and the handling of their replies.
#include "cloud/storage_client.h"

#include "cloud/chunk_compressor.h"
#include "cloud/storage_replies.h"
#include "core/byte_buffer.h"
#include "core/compression.h"
#include "core/file_system.h"
#include "core/text.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <cstdio>
#include <memory>

namespace {

using nlohmann::json;

constexpr unsigned kMinUserCharacters = 3;
constexpr unsigned kMaxUserCharacters = 32;

bool IsValidUser(const std::string& user)
{
    const unsigned characters = Tavrik::Utf8Length(user);
    return characters >= kMinUserCharacters && characters <= kMaxUserCharacters;
}

// Compact JSON with the members in byte order of their keys (the order nlohmann keeps).
std::string RequestText(const json& request)
{
    return request.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Posts the request with the raw bytes after its field and collects the reply. True when the
// status is 200 and the reply has exactly its announced length.
bool PostCollecting(Tavrik::RawHttp& client, const char* path, const json& request, const std::uint8_t* raw,
                    std::size_t rawLength, std::vector<std::uint8_t>& reply)
{
    reply.clear();
    client.method = Tavrik::HttpMethod::Post;
    client.host = Tavrik::g_cloudServiceHost;
    client.port = Tavrik::g_cloudServicePort;
    client.path = path;
    client.body.clear();
    Tavrik::AppendRequestField(RequestText(request), client.body, raw, static_cast<std::int64_t>(rawLength));
    bool complete = false;
    client.onData = [&reply](Tavrik::HttpCli&, const std::uint8_t* data, int length) {
        if (data != nullptr && length > 0) reply.insert(reply.end(), data, data + length);
    };
    client.onDone = [&reply, &complete](Tavrik::HttpCli& done) {
        complete = done.status == 200 && done.contentLength >= 0 &&
                   reply.size() == static_cast<std::size_t>(done.contentLength);
    };
    client.Perform();
    client.onData = nullptr;
    client.onDone = nullptr;
    return complete;
}

// The members that every change request under the edit lock carries.
json LockedRequest(const std::string& space, const std::string& deviceId, std::int64_t lockUid,
                   const std::string& user, std::uint64_t passwordHash)
{
    return json{{"spaceName", space}, {"hwid", deviceId}, {"lockUid", lockUid}, {"user", user}, {"hash", passwordHash}};
}

bool LockedArgumentsValid(const std::string& space, const std::string& deviceId, const std::string& user)
{
    return Tavrik::IsValidItemName(space) && Tavrik::IsHex16(deviceId) && IsValidUser(user);
}

int ListRequest(Tavrik::RawHttp& client, const char* path, const json& request, bool withChunkCounts,
                std::vector<WorkspaceFileEntry>& out)
{
    std::vector<std::uint8_t> reply;
    if (!PostCollecting(client, path, request, nullptr, 0, reply)) return kStorageNetworkError;
    return ParseListReply(reply.data(), reply.size(), withChunkCounts, out);
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

std::uint64_t StorageHash(const void* bytes, std::size_t length)
{
    return XXH64(bytes, length, 0);
}

int StorageListFiles(Tavrik::RawHttp& client, const std::string& space, std::vector<WorkspaceFileEntry>* out,
                     const std::string& deviceId)
{
    if (out == nullptr) return kStorageBadArgument;
    out->clear();
    if (!Tavrik::IsValidItemName(space) || !Tavrik::IsHex16(deviceId)) return kStorageBadArgument;
    return ListRequest(client, "/storage/1", json{{"spaceName", space}, {"hwid", deviceId}}, false, *out);
}

int StorageListPending(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                       std::uint64_t passwordHash, std::vector<WorkspaceFileEntry>* out)
{
    if (out == nullptr) return kStorageBadArgument;
    out->clear();
    if (!Tavrik::IsValidItemName(space) || !IsValidUser(user)) return kStorageBadArgument;
    return ListRequest(client, "/storage/7", json{{"spaceName", space}, {"user", user}, {"hash", passwordHash}}, true,
                       *out);
}

int StorageDownloadFile(Tavrik::RawHttp& client, const std::string& space, const WorkspaceFileEntry& file,
                        const std::string& localPath, const std::string& deviceId)
{
    if (!Tavrik::IsValidItemName(space) || !Tavrik::IsValidItemName(file.name) || !Tavrik::IsHex16(deviceId))
        return kStorageBadArgument;
    if (Tavrik::FileExists(localPath) && !Tavrik::RemoveFile(localPath)) return kStorageLocalFileError;
    std::unique_ptr<std::FILE, FileCloser> output(std::fopen(localPath.c_str(), "wb"));
    if (!output) return kStorageLocalFileError;

    // The hash is taken over the pieces as they are written, so the file is read neither back
    // nor into memory as a whole: memory stays the same whatever the file's size.
    const std::unique_ptr<XXH64_state_t, decltype(&XXH64_freeState)> hashState(XXH64_createState(), &XXH64_freeState);
    if (!hashState || XXH64_reset(hashState.get(), 0) != XXH_OK) return kStorageLocalFileError;
    std::uint64_t written = 0;
    DownloadFrameReader reader([&](const std::uint8_t* piece, std::size_t length) {
        written += length;
        XXH64_update(hashState.get(), piece, length);
        return std::fwrite(piece, 1, length, output.get()) == length;
    });
    const json request{{"spaceName", space}, {"name", file.name}, {"fileHash", file.hash},
                       {"fromNum", std::uint64_t{0}}, {"hwid", deviceId}};
    client.method = Tavrik::HttpMethod::Post;
    client.host = Tavrik::g_cloudServiceHost;
    client.port = Tavrik::g_cloudServicePort;
    client.path = "/storage/2";
    client.body.clear();
    Tavrik::AppendRequestField(RequestText(request), client.body);
    int result = kStorageNetworkError;
    client.onData = [&reader, &client](Tavrik::HttpCli&, const std::uint8_t* data, int length) {
        if (data != nullptr && length > 0 && !reader.Feed(data, static_cast<std::size_t>(length)))
            client.abort.store(true);
    };
    client.onDone = [&reader, &result](Tavrik::HttpCli& done) {
        if (done.status == 200) result = reader.Result();
    };
    client.Perform();
    client.onData = nullptr;
    client.onDone = nullptr;
    const bool closed = std::fclose(output.release()) == 0;
    if (reader.SinkFailed() || (!closed && result == kStorageOk)) result = kStorageLocalFileError;
    // An empty file is no chart or store: it counts as a file that could not be read back.
    if (result == kStorageOk && written == 0) result = kStorageLocalFileError;
    if (result == kStorageOk && XXH64_digest(hashState.get()) != file.hash) result = kStorageHashMismatch;
    if (result != kStorageOk) Tavrik::RemoveFile(localPath);
    return result;
}

std::pair<std::int64_t, int> StorageLock(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                                         const std::string& user, std::uint64_t passwordHash, bool force)
{
    if (!LockedArgumentsValid(space, deviceId, user)) return {0, kStorageBadArgument};
    const json request{{"spaceName", space}, {"hwid", deviceId}, {"user", user}, {"hash", passwordHash}, {"force", force}};
    std::string reply;
    if (!Tavrik::PostServiceRequest(client, request, "/storage/3", reply)) return {0, kStorageNetworkError};
    return ParseLockReply(reply);
}

int StorageUnlock(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                  std::uint64_t passwordHash, const std::string& deviceId, std::int64_t lockUid)
{
    if (!LockedArgumentsValid(space, deviceId, user)) return kStorageBadArgument;
    return Tavrik::CallService(client, LockedRequest(space, deviceId, lockUid, user, passwordHash), "/storage/4");
}

int StorageRemoveFile(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                      std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash,
                      const std::string& name)
{
    if (!LockedArgumentsValid(space, deviceId, user) || !Tavrik::IsValidItemName(name)) return kStorageBadArgument;
    json request = LockedRequest(space, deviceId, lockUid, user, passwordHash);
    request["name"] = name;
    return Tavrik::CallService(client, request, "/storage/6");
}

int StorageDiscardPending(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                          std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash)
{
    if (!LockedArgumentsValid(space, deviceId, user)) return kStorageBadArgument;
    return Tavrik::CallService(client, LockedRequest(space, deviceId, lockUid, user, passwordHash), "/storage/8");
}

int StorageCommitPending(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                         std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash)
{
    if (!LockedArgumentsValid(space, deviceId, user)) return kStorageBadArgument;
    return Tavrik::CallService(client, LockedRequest(space, deviceId, lockUid, user, passwordHash), "/storage/9");
}

int StorageUploadChunks(Tavrik::RawHttp& client, const std::string& space, const std::string& user,
                        std::uint64_t passwordHash, const StorageUploadDescription& description, std::int64_t lockUid,
                        const std::uint8_t* chunks, std::size_t length)
{
    if (!LockedArgumentsValid(space, description.deviceId, user) || !Tavrik::IsValidItemName(description.name))
        return kStorageBadArgument;
    if (description.size <= 0 || chunks == nullptr || length == 0) return kStorageBadArgument;
    json request = LockedRequest(space, description.deviceId, lockUid, user, passwordHash);
    request["name"] = description.name;
    request["fromNum"] = static_cast<std::uint64_t>(description.fromNum);
    request["fileHash"] = description.fileHash;
    request["size"] = static_cast<std::uint64_t>(description.size);
    std::vector<std::uint8_t> reply;
    if (!PostCollecting(client, "/storage/5", request, chunks, length, reply)) return kStorageNetworkError;
    const json parsed = json::parse(reply.begin(), reply.end(), nullptr, false);
    return parsed.is_discarded() ? kStorageNetworkError : Tavrik::ResultOf(parsed);
}

int StorageUploadFile(Tavrik::RawHttp& client, const std::string& space, const std::string& deviceId,
                      std::int64_t lockUid, const std::string& user, std::uint64_t passwordHash,
                      const std::uint8_t* bytes, std::int64_t size, std::uint64_t fileHash, const std::string& name,
                      std::int64_t firstChunk)
{
    if (!LockedArgumentsValid(space, deviceId, user) || !Tavrik::IsValidItemName(name)) return kStorageBadArgument;
    if (size > kMaxUploadBytes) return kStorageTooLarge;
    const std::int64_t chunkCount = ChunkCount(size);
    if (bytes == nullptr || firstChunk < 0 || firstChunk >= chunkCount) return kStorageBadArgument;

    StorageUploadDescription description{name, fileHash, static_cast<std::int32_t>(size), deviceId, firstChunk};
    std::vector<std::uint8_t> batch;
    const auto send = [&]() -> int {
        if (client.abort.load()) return kStorageNetworkError;
        const int result =
            StorageUploadChunks(client, space, user, passwordHash, description, lockUid, batch.data(), batch.size());
        batch.clear();
        return result;
    };
    // Later chunks are compressed while a request is on its way and being answered.
    ChunkCompressor compressor(bytes, size, kStorageChunkBytes, firstChunk);
    for (std::int64_t chunk = firstChunk; chunk < chunkCount;) {
        const std::int64_t taken = compressor.AppendBatch(batch, kUploadBatchBytes);
        if (taken <= 0) return kStorageLocalFileError;
        chunk += taken;
        if (batch.size() > kUploadBatchBytes) {
            if (const int result = send(); result != kStorageOk) return result;
            description.fromNum = chunk;
        }
    }
    return batch.empty() ? kStorageOk : send();
}
