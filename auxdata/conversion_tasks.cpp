#include "auxdata/conversion_tasks.h"

#include "auxdata/gzip_member.h"
#include "auxdata/service_hosts.h"
#include "cloud/workspace_session.h"
#include "core/path.h"
#include "core/reader.h"

#include <filesystem>

namespace Tavrik {

namespace {

constexpr char kUploadPath[] = "/files/upload";
constexpr char kDownloadPath[] = "/files/download";
// Seconds: without sending progress, between received pieces, until the reply begins.
constexpr std::int32_t kSendTimeout = 30;
constexpr std::int32_t kReceiveTimeout = 30;
constexpr std::int32_t kFirstAnswerTimeout = 60;

// The value of a reply header field, names matched exactly; empty when absent.
std::string HeaderValue(const HttpHeaders& headers, const std::string& name) {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// The size of the file, -1 when the file system cannot tell it.
std::int64_t FileSizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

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
    if (blockCompletion_) blockCompletion_(StoreBlock());
}

nlohmann::json DownloadTask::StoreBlock() {
    if (datasetName_.empty()) datasetName_ = HeaderValue(replyHeaders_, "file");
    const std::string status = HeaderValue(replyHeaders_, "status");
    const std::string storePath = GetDataFolder() + datasetName_ + ".ode";
    bool appended = false;
    if (status != "-1") {
        std::vector<std::uint8_t> block;
        FileReader store;
        // A block may not take the store past what a 32-bit position can say.
        const std::int64_t before = FileSizeOf(storePath);
        if (InflateMember(body_, block, kMaxConversionReplyBytes) && before >= 0 &&
            before + static_cast<std::int64_t>(block.size()) <= INT32_MAX && store.OpenWithMode(storePath, "ab+"))
            appended = block.empty() || store.Write(block.data(), static_cast<std::int32_t>(block.size())) ==
                                            static_cast<std::int32_t>(block.size());
    }
    const std::int64_t size = FileSizeOf(storePath);
    if (size < 0) return nullptr;
    return {{"status", status}, {"pos", std::to_string(size)}, {"dataSet", datasetName_}, {"appended", appended}};
}

}  // namespace Tavrik
