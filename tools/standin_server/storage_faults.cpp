// Fault settings, the request log and faulty replies of the stand-in's storage service.
#include "tools/standin_server/storage_faults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace Tavrik::Standin {

namespace {

// Lets tests make storage requests fail on purpose and read back which requests were answered. A
// posted fault set replaces the table that request handlers consult by path, and the same mutex
// guards that table and the log. The two send functions then carry out a fault's delay and cut,
// while the other settings are left to the caller that looked the fault up.
constexpr char kBinaryType[] = "application/octet-stream";

}  // namespace

// Matches the path exactly and returns a copy, so a request keeps the fault it started with even
// if a new set arrives meanwhile.
StorageFault StorageFaults::For(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto found = faults_.find(path);
    return found != faults_.end() ? found->second : StorageFault{};
}

void StorageFaults::Log(StorageLogEntry entry)
{
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
}

void StorageFaults::AddRoutes(httplib::Server& server)
{
    server.Post("/standin/storage/faults", [this](const httplib::Request& request, httplib::Response& response) {
        // With exceptions off, malformed JSON yields a discarded value, which is no array: the
        // reply is 400 and the earlier faults and log stay.
        const nlohmann::json faults = nlohmann::json::parse(request.body, nullptr, false);
        if (!faults.is_array()) {
            response.status = 400;
            return;
        }
        std::map<std::string, StorageFault> parsed;
        for (const auto& item : faults) {
            if (!item.is_object() || !item.contains("path") || !item["path"].is_string()) continue;
            StorageFault fault;
            if (item.contains("result") && item["result"].is_number_integer()) fault.result = item["result"].get<int>();
            fault.dropAfter = item.value("dropAfter", std::int64_t{-1});
            fault.corrupt = item.value("corrupt", false);
            // Out-of-range delays are bounded, not refused: -5 becomes 0 and 200000 becomes
            // 120000.
            fault.delayMs = std::clamp(item.value("delayMs", 0), 0, kMaxFaultDelayMs);
            fault.refuseAfterChunks = item.value("refuseAfterChunks", std::int64_t{-1});
            fault.stallCommitMs = std::clamp(item.value("stallCommitMs", 0), 0, kMaxFaultDelayMs);
            // When a path occurs twice, the later item wins.
            parsed[item["path"].get<std::string>()] = fault;
        }
        // Parsing needs no lock; the new table and the emptied log appear together.
        std::lock_guard lock(mutex_);
        faults_ = std::move(parsed);
        log_.clear();
        response.set_content("{}", "application/json");
    });
    server.Get("/standin/storage/log", [this](const httplib::Request&, httplib::Response& response) {
        nlohmann::json log = nlohmann::json::array();
        {
            std::lock_guard lock(mutex_);
            for (const StorageLogEntry& entry : log_)
                log.push_back({{"path", entry.path}, {"name", entry.name}, {"fromNum", entry.fromNum},
                               {"chunks", entry.chunks}});
        }
        response.set_content(log.dump(), "application/json");
    });
}

void SendStorageReply(const StorageFault& fault, httplib::Response& response, std::string body)
{
    if (fault.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    if (fault.dropAfter < 0) {
        response.set_content(std::move(body), kBinaryType);
        return;
    }
    // The full size is still announced, so the client can tell the reply was cut: with a 100-byte
    // body and dropAfter 10, it is promised 100 bytes and gets 10.
    const auto sent = std::min(static_cast<std::size_t>(fault.dropAfter), body.size());
    // The provider runs after this function has returned, so it must share ownership of the body.
    auto shared = std::make_shared<std::string>(std::move(body));
    response.set_content_provider(shared->size(), kBinaryType,
                                  [shared, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset < sent) sink.write(shared->data() + offset, sent - offset);
                                      return false;  // drops the connection
                                  });
}

void SendStorageStream(const StorageFault& fault, httplib::Response& response, ReplyParts parts)
{
    // The delay is left to SendStorageReply here, so it is not served twice.
    if (fault.dropAfter >= 0) {
        std::string body;
        while (parts(body)) {
        }
        return SendStorageReply(fault, response, std::move(body));
    }
    if (fault.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    response.set_chunked_content_provider(kBinaryType, [parts = std::move(parts)](std::size_t, httplib::DataSink& sink) {
        std::string part;
        // The end of the parts is a normal end: done() closes the chunked body, and returning
        // false instead would drop the connection.
        if (!parts(part)) {
            sink.done();
            return true;
        }
        return sink.write(part.data(), part.size());
    });
}

}  // namespace Tavrik::Standin
