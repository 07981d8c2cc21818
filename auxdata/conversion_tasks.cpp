#include "auxdata/conversion_tasks.h"

#include "auxdata/conversion_replies.h"
#include "auxdata/service_hosts.h"

namespace Tavrik {

namespace {

constexpr char kUploadPath[] = "/files/upload";
constexpr char kDownloadPath[] = "/files/download";
// Seconds: without sending progress, between received pieces, until the reply begins.
constexpr std::int32_t kSendTimeout = 30;
constexpr std::int32_t kReceiveTimeout = 30;
constexpr std::int32_t kFirstAnswerTimeout = 60;

}  // namespace

UploadTask::UploadTask() : UploadTask(kUploadPath) {}

UploadTask::UploadTask(const char* path) {
    client_.host = g_conversionHost;
    client_.port = g_conversionPort;
    client_.method = HttpMethod::Post;
    client_.path = path;
    client_.sendTimeout = kSendTimeout;
    client_.receiveTimeout = kReceiveTimeout;
    client_.firstAnswerTimeout = kFirstAnswerTimeout;
    AddHeader("Host", g_conversionHost);
}

void UploadTask::AddHeader(const std::string& name, const std::string& value) {
    client_.requestHeaders.emplace(name, value);
}

void UploadTask::Exchange() {
    // An empty POST says so: some servers read a request body without a length until the
    // connection closes, and the client keeps its connections open.
    if (client_.body.empty() && client_.requestHeaders.find("Content-Length") == client_.requestHeaders.end())
        AddHeader("Content-Length", "0");
    client_.onData = [this](HttpCli& client, const std::uint8_t* data, int length) {
        if (!data || length <= 0) return;
        if (body_.size() + static_cast<std::size_t>(length) > kMaxConversionReplyBytes) {
            body_.clear();
            client.abort = true;
            return;
        }
        body_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    };
    client_.Perform();
    client_.onData = nullptr;
}

void UploadTask::Run() {
    Exchange();
}

void UploadTask::OnComplete() {
    if (completion_) completion_(body_);
}

DownloadTask::DownloadTask(std::string datasetName) : UploadTask(kDownloadPath), datasetName_(std::move(datasetName)) {}

void DownloadTask::Run() {
    client_.responseHeaders = &replyHeaders_;
    Exchange();
    client_.responseHeaders = nullptr;
}

void DownloadTask::OnComplete() {
    if (blockCompletion_) blockCompletion_(StoreConvertedBlock(datasetName_, replyHeaders_, body_));
}

}  // namespace Tavrik
