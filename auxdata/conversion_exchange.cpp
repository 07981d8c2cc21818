// The exchange's state lives in the captured values of its continuations: the request and the
// callback by reference, the rest by value. Replies are checked before they are trusted: sizes
// and offsets stay within the drawing, the upload must move forward, every block must reach the
// store, and each way out of the exchange calls back.
#include "auxdata/conversion_exchange.h"

#include "auxdata/ansi_text.h"
#include "auxdata/conversion_replies.h"
#include "auxdata/conversion_tasks.h"
#include "auxdata/gzip_member.h"
#include "core/path.h"
#include "core/reader.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <sstream>

namespace Tavrik {

namespace {

constexpr char kNoAnswer[] = "转换服务无反应！";
constexpr char kTooLarge[] = "上传文件不能大于10M";
constexpr char kUploadFailed[] = "文件上传失败！";
constexpr char kSizeMismatch[] = "文件大小不匹配";
constexpr char kDownloadFailed[] = "下载转换后的数据文件失败！";

// Where an upload stands: what the continuations carry from chunk to chunk.
struct UploadState {
    std::string token;
    std::int64_t size = 0;
    // The furthest offset the service has acknowledged, and the chunk replies since it grew.
    std::int64_t acknowledged = 0;
    int stalls = 0;
};

void Fail(const ConversionCallback& callback, const char* message) {
    callback(false, AnsiText(message));
}

void UploadChunk(const ConversionCallback& callback, const ConversionRequest& request, UploadState state,
                 std::int64_t offset, TaskManager& tasks);
void StartConvertedDownload(const ConversionCallback& callback, const std::string& convertedName,
                            const std::string& token, std::int64_t position, const std::string& datasetName,
                            TaskManager& tasks);

void OnUploadReply(const ConversionRequest& request, std::int64_t size, const ConversionCallback& callback,
                   const std::string& body, TaskManager& tasks) {
    if (body.empty()) return Fail(callback, kNoAnswer);
    const OpenReply reply = ParseOpenReply(body);
    if (!reply.valid) return Fail(callback, kNoAnswer);
    if (reply.maxSize < size) return Fail(callback, kTooLarge);
    if (reply.status == "-1") return callback(false, AnsiText(reply.message));
    if (reply.status != "0" || !reply.hasToken) return Fail(callback, kNoAnswer);
    if (size < 0) return Fail(callback, kUploadFailed);
    UploadState state;
    state.token = reply.token;
    state.size = size;
    UploadChunk(callback, request, state, 0, tasks);
}

void OnChunkReply(const ConversionRequest& request, UploadState state, const ConversionCallback& callback,
                  const std::string& body, TaskManager& tasks) {
    const ChunkReply reply = ParseChunkReply(body);
    if (!reply.valid) return Fail(callback, kUploadFailed);
    if (reply.status == "1") {
        if (!reply.hasFile) return Fail(callback, kUploadFailed);
        return StartConvertedDownload(callback, reply.file, state.token, 0, request.datasetName, tasks);
    }
    if (reply.status != "0" || !reply.hasSize || reply.size < 0 || reply.size > state.size)
        return Fail(callback, kUploadFailed);
    // A reply that does not take the upload past what was ever acknowledged asks for a chunk
    // again; so the number of requests stays bounded whatever the service answers.
    if (reply.size > state.acknowledged) {
        state.acknowledged = reply.size;
        state.stalls = 0;
    } else if (++state.stalls > kMaxUploadStalls) {
        return Fail(callback, kUploadFailed);
    }
    UploadChunk(callback, request, state, reply.size, tasks);
}

void UploadChunk(const ConversionCallback& callback, const ConversionRequest& request, UploadState state,
                 std::int64_t offset, TaskManager& tasks) {
    FileReader source;
    if (!source.OpenWithMode(request.sourcePath, "rb") || std::fseek(source.Stream(), static_cast<long>(offset), SEEK_SET) != 0)
        return Fail(callback, kUploadFailed);
    const bool last = state.size < offset + kConversionChunkBytes;
    const auto length = static_cast<std::int32_t>(last ? state.size - offset : kConversionChunkBytes);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(length));
    if (source.Read(chunk.data(), length) != length) return Fail(callback, kUploadFailed);
    source.Close();

    auto* task = new UploadTask();
    task->AddHeader("file", PathFileName(request.sourcePath));
    task->AddHeader("fileToken", state.token);
    task->AddHeader("status", last ? "1" : "0");
    if (last) {
        task->AddHeader("srcPrj", request.sourceDefinition);
        task->AddHeader("destPrj", request.targetDefinition);
        task->AddHeader("xOffset", DefaultDoubleText(request.xOffset));
        task->AddHeader("yOffset", DefaultDoubleText(request.yOffset));
    }
    task->SetBody(GzipMember(chunk.data(), chunk.size()));
    task->SetCompletion([&request, state, &callback, &tasks](const std::string& body) {
        OnChunkReply(request, state, callback, body, tasks);
    });
    tasks.Submit(task);
}

void OnDownloadReply(const std::string& convertedName, const std::string& token, const ConversionCallback& callback,
                     std::int64_t position, const nlohmann::json& result, TaskManager& tasks) {
    if (result.is_null()) return Fail(callback, kDownloadFailed);
    const std::string status = result.value("status", std::string());
    if (status == "-1") return Fail(callback, kSizeMismatch);
    if (status != "0" && status != "1") return Fail(callback, kDownloadFailed);
    const std::string dataSet = result.value("dataSet", std::string());
    const std::int64_t pos = std::atoll(result.value("pos", std::string()).c_str());
    // Every block must reach the store, and every block but the last must add to it: a block
    // that does neither would be asked for again and again.
    if (!result.value("appended", false) || (status == "0" && pos <= position)) return Fail(callback, kDownloadFailed);
    if (status == "1") return callback(true, dataSet);
    StartConvertedDownload(callback, convertedName, token, pos, dataSet, tasks);
}

void StartConvertedDownload(const ConversionCallback& callback, const std::string& convertedName,
                            const std::string& token, std::int64_t position, const std::string& datasetName,
                            TaskManager& tasks) {
    auto* task = new DownloadTask(datasetName);
    task->AddHeader("file", convertedName);
    task->AddHeader("fileToken", token);
    task->AddHeader("pos", std::to_string(static_cast<std::uint32_t>(position)));
    task->SetBlockCompletion([convertedName, token, &callback, position, &tasks](const nlohmann::json& result) {
        OnDownloadReply(convertedName, token, callback, position, result, tasks);
    });
    tasks.Submit(task);
}

}  // namespace

void StartConversionUpload(const ConversionCallback& callback, const ConversionRequest& request, TaskManager& tasks) {
    const std::int64_t size = FileSizeOf(request.sourcePath);
    auto* task = new UploadTask();
    task->AddHeader("file", PathFileName(request.sourcePath));
    task->AddHeader("fileToken", "");
    task->SetCompletion([&request, size, &callback, &tasks](const std::string& body) {
        OnUploadReply(request, size, callback, body, tasks);
    });
    tasks.Submit(task);
}

std::string PathFileName(const std::string& path) {
    std::size_t start = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) ? 2 : 0;
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos && separator >= start) start = separator + 1;
    return path.substr(start);
}

std::string DefaultDoubleText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace Tavrik
