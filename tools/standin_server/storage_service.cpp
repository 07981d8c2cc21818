// Answering the storage requests.
#include "tools/standin_server/storage_service.h"

#include "core/byte_buffer.h"
#include "core/compression.h"
#include "core/mapped_file.h"
#include "core/text.h"
#include "tools/standin_server/request_field.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace Tavrik::Standin {

namespace {

using nlohmann::json;

constexpr std::int64_t kChunkBytes = 102400;
constexpr std::int64_t kMaxFileBytes = 0x10000000;
// Download pieces: each is one gzip stream, as the program's reader expects.
constexpr std::int64_t kPieceBytes = 1 << 20;
constexpr int kStorageRequests = 9;

// One decoded request: its JSON members and the bytes after the field.
struct Decoded {
    json members;
    std::vector<std::uint8_t> raw;
};

std::optional<Decoded> Decode(const std::string& body)
{
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    std::size_t offset = 0;
    std::string text;
    if (!ReadBoundedRequestField(bytes, offset, text)) return std::nullopt;
    Decoded decoded{json::parse(text, nullptr, false), {}};
    if (!decoded.members.is_object()) return std::nullopt;
    decoded.raw.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    return decoded;
}

std::string Text(const json& members, const char* key)
{
    const auto found = members.find(key);
    return found != members.end() && found->is_string() ? found->get<std::string>() : std::string();
}

template <typename T>
T Number(const json& members, const char* key)
{
    const auto found = members.find(key);
    return found != members.end() && found->is_number_integer() ? found->get<T>() : T{};
}

std::string Upper(std::string text)
{
    ToUpperAscii(text);
    return text;
}

std::string JsonReply(int result)
{
    return json{{"result", result}}.dump();
}

void AppendFrame(std::string& out, const void* bytes, std::size_t length)
{
    std::vector<std::uint8_t> prefix;
    AppendLE(prefix, static_cast<std::uint32_t>(length));
    out.append(prefix.begin(), prefix.end());
    out.append(static_cast<const char*>(bytes), length);
}

// A list reply: the JSON text framed with its length, then the count and the entries.
std::string ListReply(int result, const std::vector<StoredFile>* files, const std::vector<StagedEntry>* staged)
{
    std::string out;
    const std::string text = JsonReply(result);
    AppendFrame(out, text.data(), text.size());
    std::vector<std::uint8_t> entries;
    if (files != nullptr) {
        AppendLE(entries, static_cast<std::uint32_t>(files->size()));
        for (const StoredFile& file : *files) {
            AppendString16(file.name, entries);
            AppendLE(entries, file.hash);
            AppendLE(entries, static_cast<std::int32_t>(file.size));
            AppendLE(entries, file.time);
            AppendString16(file.uploader, entries);
        }
    } else if (staged != nullptr) {
        AppendLE(entries, static_cast<std::uint32_t>(staged->size()));
        for (const StagedEntry& entry : *staged) {
            AppendLE(entries, static_cast<std::uint32_t>(entry.removal ? 0 : entry.chunks));
            AppendString16(entry.name, entries);
            AppendLE(entries, entry.removal ? std::uint64_t{0} : entry.hash);
            AppendLE(entries, static_cast<std::int32_t>(entry.removal ? 0 : entry.size));
            AppendLE(entries, std::int64_t{0});
            AppendString16(std::string(), entries);
        }
    }
    out.append(entries.begin(), entries.end());
    return out;
}

// One gzip stream at the fastest level: the stand-in spends its time on the wire, not here.
bool GzipFast(const std::uint8_t* input, std::size_t length, std::string& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::vector<std::uint8_t> buffer(deflateBound(&stream, static_cast<uLong>(length)));
    stream.next_in = const_cast<std::uint8_t*>(input);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const std::size_t produced = buffer.size() - stream.avail_out;
    deflateEnd(&stream);
    if (!finished) return false;
    out.assign(reinterpret_cast<const char*>(buffer.data()), produced);
    return true;
}

std::int64_t NewLockUid()
{
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int64_t> distribution(1, std::numeric_limits<std::int64_t>::max());
    return distribution(generator);
}

// Writes received chunk bytes at their place in the part file, flushed to the disk.
bool WritePart(const std::string& path, std::int64_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    bool written = ftruncate(fd, offset) == 0;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n <= 0) written = false;
        else done += static_cast<std::size_t>(n);
    }
    written = written && fsync(fd) == 0;
    close(fd);
    return written;
}

// What a staged upload request comes to: its result, and whether a fault refused its later
// chunks (the service then drops the connection after staging the earlier ones).
struct UploadStep {
    int result = kStorageServiceOk;
    bool refused = false;
};

// The sizes of the uploads a staged set announces. Every one of them is a file of the set's
// commit, so a set past the quota can never be committed.
std::int64_t AnnouncedBytes(const std::vector<StagedEntry>& staged)
{
    std::int64_t bytes = 0;
    for (const StagedEntry& entry : staged)
        if (!entry.removal) bytes += entry.size;
    return bytes;
}

// Request 5, with the store locked: stages the framed gzip chunks of the request after those
// already staged for the file, and logs them once they are written. An upload that would take
// the staged set past the workspace's quota is refused before anything of it is written.
UploadStep StageUpload(StorageStore& store, StorageFaults& faults, const std::string& path, const Decoded& decoded,
                       const std::string& space, const std::string& user, std::int64_t quotaBytes,
                       const StorageFault& fault)
{
    const std::string name = Text(decoded.members, "name");
    const auto size = Number<std::int64_t>(decoded.members, "size");
    const auto hash = Number<std::uint64_t>(decoded.members, "fileHash");
    const auto fromNum = Number<std::int64_t>(decoded.members, "fromNum");
    if (!IsPlainFileName(name) || size <= 0) return {kStorageServiceBadRequest};
    if (size > kMaxFileBytes) return {kStorageServiceTooLarge};
    std::vector<StagedEntry> staged = store.Staged(space, user);
    auto entry = std::find_if(staged.begin(), staged.end(),
                              [&](const StagedEntry& e) { return Upper(e.name) == Upper(name); });
    if (entry == staged.end()) entry = staged.insert(staged.end(), StagedEntry{name, hash, size, 0, false});
    if (entry->removal || entry->hash != hash || entry->size != size || fromNum == 0)
        *entry = StagedEntry{name, hash, size, 0, false};
    if (fromNum != entry->chunks) return {kStorageServiceOutOfOrder};
    if (AnnouncedBytes(staged) > quotaBytes) return {kStorageServiceNoRoom};
    const std::int64_t chunkCount = size / kChunkBytes + (size % kChunkBytes != 0 ? 1 : 0);
    const std::vector<std::uint8_t>& raw = decoded.raw;
    UploadStep step;
    std::size_t position = 0;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> inflated;
    std::int64_t carried = 0;
    while (position < raw.size()) {
        if (fault.refuseAfterChunks >= 0 && entry->chunks + carried >= fault.refuseAfterChunks) {
            step.refused = true;
            break;
        }
        if (raw.size() - position < 4) return {kStorageServiceBadRequest};
        const auto packed = LoadLE<std::uint32_t>(raw.data() + position);
        position += 4;
        const std::int64_t chunk = entry->chunks + carried;
        const std::int64_t expected = std::min(kChunkBytes, size - chunk * kChunkBytes);
        if (packed > raw.size() - position || chunk >= chunkCount ||
            InflateToVector(raw.data() + position, static_cast<std::int32_t>(packed), inflated,
                            static_cast<std::size_t>(kChunkBytes)) != expected) {
            return {kStorageServiceBadRequest};
        }
        received.insert(received.end(), inflated.begin(), inflated.begin() + expected);
        position += packed;
        ++carried;
    }
    if (!WritePart(store.PartPath(space, user, name), entry->chunks * kChunkBytes, received)) {
        return {kStorageServiceWriteFailed, step.refused};
    }
    entry->chunks += carried;
    if (!store.SetStaged(space, user, staged)) step.result = kStorageServiceWriteFailed;
    faults.Log({path, name, fromNum, carried});
    return step;
}

}  // namespace

StorageService::StorageService(const std::string& dataFolder, Provisioning provisioning)
    : store_(dataFolder), provisioning_(std::move(provisioning))
{
}

void StorageService::ClearLeftovers()
{
    std::lock_guard lock(mutex_);
    for (const auto& [space, workspace] : provisioning_.workspaces) store_.ClearLeftovers(space);
}

void StorageService::AddRoutes(httplib::Server& server)
{
    for (int number = 1; number <= kStorageRequests; ++number)
        server.Post("/storage/" + std::to_string(number),
                    [this, number](const httplib::Request& request, httplib::Response& response) {
                        Answer(number, request, response);
                    });
}

void StorageService::AddFaultRoutes(httplib::Server& server)
{
    faults_.AddRoutes(server);
}

void StorageService::Answer(int number, const httplib::Request& request, httplib::Response& response)
{
    const StorageFault fault = faults_.For(request.path);
    const bool isList = number == 1 || number == 7;
    const bool isDownload = number == 2;
    const auto reply = [&](int result) {
        if (isList) return ListReply(result, nullptr, nullptr);
        if (isDownload) {
            std::string out;
            const std::string text = JsonReply(result);
            AppendFrame(out, text.data(), text.size());
            return out;
        }
        return JsonReply(result);
    };
    const auto decoded = Decode(request.body);
    const json members = decoded ? decoded->members : json::object();
    // Uploads are logged once staged, with the chunks they carried.
    if (number != 5) faults_.Log({request.path, Text(members, "name"), -1, 0});
    if (fault.result) return SendStorageReply(fault, response, reply(*fault.result));
    if (!decoded) return SendStorageReply(fault, response, reply(kStorageServiceBadRequest));

    const std::string space = Text(members, "spaceName");
    const auto workspace = provisioning_.workspaces.find(space);
    if (workspace == provisioning_.workspaces.end())
        return SendStorageReply(fault, response, reply(kStorageServiceUnknownSpace));

    std::unique_lock lock(mutex_);
    if (number == 1) {
        const std::vector<StoredFile> files = store_.Files(space);
        lock.unlock();
        return SendStorageReply(fault, response, ListReply(kStorageServiceOk, &files, nullptr));
    }
    if (number == 2) {
        if (!IsPlainFileName(Text(members, "name")))
            return SendStorageReply(fault, response, reply(kStorageServiceBadRequest));
        auto blob = std::make_shared<MappedFile>();
        const std::optional<StoredFile> wanted = store_.FindCommitted(space, Text(members, "name"), *blob);
        lock.unlock();
        // A stale list asks for what is no longer there: the client is to refresh its list.
        if (!wanted || wanted->hash != Number<std::uint64_t>(members, "fileHash"))
            return SendStorageReply(fault, response, reply(kStorageServiceLocked));
        if (!blob->IsMapped()) return SendStorageReply(fault, response, reply(kStorageServiceWriteFailed));
        // The reply's text first, then one frame per piece, compressed as the client reads.
        std::string text = reply(kStorageServiceOk);
        return SendStorageStream(fault, response, [blob, text, corrupt = fault.corrupt, offset = std::int64_t{-1}](
                                                      std::string& out) mutable {
            if (offset < 0) {
                out += text;
                offset = 0;
                return true;
            }
            if (offset >= blob->size) return false;
            const std::int64_t length = std::min(kPieceBytes, blob->size - offset);
            std::vector<std::uint8_t> plain(blob->data + offset, blob->data + offset + length);
            offset += length;
            // Corrupt contents in well-formed frames: only the hash check can notice.
            if (corrupt) plain[plain.size() / 2] ^= 0x55;
            std::string piece;
            // A piece that does not compress ends the reply early; the client's hash check fails.
            if (!GzipFast(plain.data(), plain.size(), piece)) return false;
            AppendFrame(out, piece.data(), piece.size());
            return true;
        });
    }

    const std::string user = Text(members, "user");
    const auto account = workspace->second.passwordHashes.find(user);
    if (account == workspace->second.passwordHashes.end())
        return SendStorageReply(fault, response, reply(kStorageServiceUnknownUser));
    if (account->second != Number<std::uint64_t>(members, "hash"))
        return SendStorageReply(fault, response, reply(kStorageServiceWrongPassword));
    if (number == 7) {
        const std::vector<StagedEntry> staged = store_.Staged(space, user);
        lock.unlock();
        return SendStorageReply(fault, response, ListReply(kStorageServiceOk, nullptr, &staged));
    }

    const std::string deviceId = Text(members, "hwid");
    const std::optional<LockRecord> held = store_.Lock(space);
    if (number == 3) {
        const bool othersLock = held && (held->user != user || held->deviceId != deviceId);
        if (othersLock && !(members.contains("force") && members["force"].is_boolean() && members["force"].get<bool>()))
            return SendStorageReply(fault, response, reply(kStorageServiceLocked));
        const LockRecord taken{user, deviceId, NewLockUid()};
        if (!store_.SetLock(space, taken)) return SendStorageReply(fault, response, reply(kStorageServiceWriteFailed));
        // What the session that lost the lock had staged can no longer be committed. A session
        // taking its own lock again (its program ended midway) resumes what it staged.
        if (othersLock) store_.DiscardStaged(space, held->user);
        lock.unlock();
        return SendStorageReply(fault, response, json{{"result", 0}, {"lockUid", taken.lockUid}}.dump());
    }

    const std::int64_t lockUid = Number<std::int64_t>(members, "lockUid");
    if (!held || held->user != user || held->deviceId != deviceId || held->lockUid != lockUid)
        return SendStorageReply(fault, response, reply(kStorageServiceNotLockHolder));
    int result = kStorageServiceOk;
    bool dropAfterStaging = false;
    switch (number) {
    case 4:
        store_.DiscardStaged(space, user);
        result = store_.ClearLock(space) ? kStorageServiceOk : kStorageServiceWriteFailed;
        break;
    case 5: {
        const UploadStep step =
            StageUpload(store_, faults_, request.path, *decoded, space, user, workspace->second.quotaBytes, fault);
        result = step.result;
        dropAfterStaging = step.refused;
        break;
    }
    case 6: {
        // A removal of a file that is not listed stages nothing harmful: a client whose commit
        // reply was lost removes again what the commit already removed.
        const std::string name = Text(members, "name");
        if (!IsPlainFileName(name)) { result = kStorageServiceBadRequest; break; }
        std::vector<StagedEntry> staged = store_.Staged(space, user);
        std::erase_if(staged, [&](const StagedEntry& e) { return Upper(e.name) == Upper(name); });
        staged.push_back(StagedEntry{name, 0, 0, 0, true});
        result = store_.SetStaged(space, user, staged) ? kStorageServiceOk : kStorageServiceWriteFailed;
        // The upload the removal replaced can no longer be committed: its bytes go.
        if (result == kStorageServiceOk) store_.RemovePart(space, user, name);
        break;
    }
    case 8: result = store_.DiscardStaged(space, user) ? kStorageServiceOk : kStorageServiceWriteFailed; break;
    case 9: {
        const auto stall = [&fault] {
            if (fault.stallCommitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.stallCommitMs));
        };
        switch (store_.Commit(space, user, deviceId, workspace->second.quotaBytes, stall)) {
        case CommitOutcome::Committed: result = kStorageServiceOk; break;
        case CommitOutcome::Incomplete: result = kStorageServiceIncomplete; break;
        case CommitOutcome::OverQuota: result = kStorageServiceNoRoom; break;
        case CommitOutcome::WriteFailed: result = kStorageServiceWriteFailed; break;
        }
        // A refused set would be refused the same again: its client sends it anew from the first
        // chunk. A set the service failed to write stays for the next commit.
        if (result == kStorageServiceIncomplete || result == kStorageServiceNoRoom) store_.DiscardStaged(space, user);
        break;
    }
    default: result = kStorageServiceBadRequest; break;
    }
    lock.unlock();
    StorageFault sent = fault;
    if (dropAfterStaging) sent.dropAfter = 0;
    SendStorageReply(sent, response, JsonReply(result));
}

}  // namespace Tavrik::Standin
