// Faults that tests inject into the stand-in's storage service, and the log of the storage
// requests it answered, through two control routes:
//   POST /standin/storage/faults   a JSON array of faults, replacing those set before (and
//                                  emptying the log); each fault:
//     {"path": "/storage/N",       the request it applies to
//      "result": n,                answer with this result code and nothing else
//      "dropAfter": n,             send n bytes of the reply, then drop the connection
//      "corrupt": true,            flip bits of the served file contents ("/storage/2")
//      "delayMs": n,               answer after n milliseconds
//      "refuseAfterChunks": k,     "/storage/5": stage chunks until the file has k, then drop
//                                  the connection
//      "stallCommitMs": n}         "/storage/9": pause n ms just before the new list is written
//   GET /standin/storage/log       the requests answered since, as a JSON array of
//                                  {"path", "name", "fromNum", "chunks"}
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tavrik::Standin {

// The longest delay or stall a test may ask for.
inline constexpr int kMaxFaultDelayMs = 120000;

struct StorageFault {
    std::optional<int> result;
    std::int64_t dropAfter = -1;
    bool corrupt = false;
    int delayMs = 0;
    std::int64_t refuseAfterChunks = -1;
    int stallCommitMs = 0;
};

struct StorageLogEntry {
    std::string path;
    std::string name;
    std::int64_t fromNum = -1;
    std::int64_t chunks = 0;  // chunks carried by an upload
};

class StorageFaults {
public:
    // The fault set for the path, or a fault that changes nothing.
    StorageFault For(const std::string& path) const;
    void Log(StorageLogEntry entry);
    void AddRoutes(httplib::Server& server);

private:
    mutable std::mutex mutex_;
    std::map<std::string, StorageFault> faults_;
    std::vector<StorageLogEntry> log_;
};

// Sends the reply body as the fault asks: after its delay, cut after dropAfter bytes.
void SendStorageReply(const StorageFault& fault, httplib::Response& response, std::string body);

// Appends the next part of a reply made as it is sent; false once there is no more.
using ReplyParts = std::function<bool(std::string& out)>;

// Sends a reply part by part as the client takes it (chunked), so that a large reply is neither
// built whole nor waited for; with dropAfter it is built whole and cut as SendStorageReply cuts.
void SendStorageStream(const StorageFault& fault, httplib::Response& response, ReplyParts parts);

}  // namespace Tavrik::Standin
