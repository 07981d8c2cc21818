// The two background requests of the AutoCAD conversion service: an upload request (the opening
// and every chunk; JSON reply) and a download request (one block of the converted store; status
// in the reply's header fields). Only the HTTP exchange runs on the worker thread; the download's
// completion appends the block to the local store on the UI thread and hands a result on.
#pragma once

#include "core/async_task.h"
#include "net/raw_http.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>

namespace Tavrik {

// A reply body longer than this is no reply of the service (its blocks are far smaller); the
// exchange is dropped and the body left empty.
inline constexpr std::size_t kMaxConversionReplyBytes = std::size_t{64} << 20;

class UploadTask : public AsyncTask {
public:
    static constexpr std::int32_t kTypeId = 101;
    using Completion = std::function<void(const std::string& body)>;

    // A POST to "/files/upload" of the conversion service with "Host" set.
    UploadTask();

    std::int32_t TypeId() const override { return kTypeId; }
    void Run() override;
    void OnComplete() override;

    void AddHeader(const std::string& name, const std::string& value);
    void SetBody(std::vector<std::uint8_t> body) { client_.body = std::move(body); }
    void SetCompletion(Completion completion) { completion_ = std::move(completion); }
    const HttpHeaders& Headers() const noexcept { return client_.requestHeaders; }

protected:
    explicit UploadTask(const char* path);
    // Runs the exchange, collecting the body.
    void Exchange();

    RawHttp client_;
    std::string body_;

private:
    Completion completion_;
};

// One block of the converted store; its completion appends the block and hands on the result
// of StoreConvertedBlock (conversion_replies.h).
class DownloadTask : public UploadTask {
public:
    static constexpr std::int32_t kTypeId = 102;
    using BlockCompletion = std::function<void(const nlohmann::json& result)>;

    // The store is "<data folder><dataset name>.ode"; an empty name is taken from the reply.
    explicit DownloadTask(std::string datasetName);

    std::int32_t TypeId() const override { return kTypeId; }
    void Run() override;
    void OnComplete() override;

    void SetBlockCompletion(BlockCompletion completion) { blockCompletion_ = std::move(completion); }

private:
    HttpHeaders replyHeaders_;
    std::string datasetName_;
    BlockCompletion blockCompletion_;
};

}  // namespace Tavrik
