/*
 * Each task object carries one POST: the constructor sets host, method and path, Run leaves the
 * reply in the members, and OnComplete reads it from there. DownloadTask shares Exchange with the
 * upload and only adds the collecting of reply headers around it.
 */
#include "auxdata/conversion_tasks.h"

#include "auxdata/conversion_replies.h"
#include "auxdata/service_client.h"
#include "auxdata/service_hosts.h"

namespace Tavrik {

namespace {

constexpr char kUploadPath[] = "/files/upload";
constexpr char kDownloadPath[] = "/files/download";

}  // namespace

UploadTask::UploadTask() : UploadTask(kUploadPath) {}

UploadTask::UploadTask(const char* path) {
    ConfigureServiceClient(client_, g_conversionHost, g_conversionPort);
    client_.method = HttpMethod::Post;
    client_.path = path;
}

void UploadTask::AddHeader(const std::string& name, const std::string& value) {
    client_.requestHeaders.emplace(name, value);
}

void UploadTask::Exchange() {
    // An empty POST says so: some servers read a request body without a length until the
    // connection closes, and the client keeps its connections open.
    if (client_.body.empty() && client_.requestHeaders.find("Content-Length") == client_.requestHeaders.end())
        AddHeader("Content-Length", "0");
    CollectReplyBody(client_, body_, kMaxConversionReplyBytes);
    client_.Perform();
    // The reply is complete at this point, so the data callback is dropped before OnComplete reads
    // body_.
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
    // Must be set before Exchange, which performs the request, or the reply's status and file
    // fields would not be collected.
    client_.responseHeaders = &replyHeaders_;
    Exchange();
    client_.responseHeaders = nullptr;
}

void DownloadTask::OnComplete() {
    // The block is stored while the argument is evaluated, so without a block completion nothing
    // is appended to the store.
    if (blockCompletion_) blockCompletion_(StoreConvertedBlock(datasetName_, replyHeaders_, body_));
}

}  // namespace Tavrik
