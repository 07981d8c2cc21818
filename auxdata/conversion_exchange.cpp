// The exchange's state lives in the captured values of its continuations: the request and the
// callback by reference, the rest by value. Replies are checked before they are trusted: sizes
// and offsets stay within the drawing, the upload must move forward, every block must reach the
// store, and each way out of the exchange calls back.
#include "auxdata/conversion_exchange.h"

#include "auxdata/ansi_text.h"
#include "auxdata/conversion_tasks.h"
#include "auxdata/gzip_member.h"
#include "core/path.h"
#include "core/reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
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

// A reply member read as the service's numbers are: integers as they are (kept within int32),
// floating values truncated, booleans 0 or 1. False for any other type.
bool ReadInt32(const nlohmann::json& object, const char* name, std::int64_t& value) {
    const auto it = object.find(name);
    if (it == object.end()) return false;
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (it->is_boolean()) value = it->get<bool>() ? 1 : 0;
    else if (it->is_number_unsigned()) value = static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kMax));
    else if (it->is_number_integer()) value = std::clamp<std::int64_t>(it->get<std::int64_t>(), kMin, kMax);
    else if (it->is_number_float()) value = static_cast<std::int64_t>(std::trunc(std::clamp<double>(it->get<double>(), kMin, kMax)));
    else return false;
    return true;
}

bool ReadText(const nlohmann::json& object, const char* name, std::string& value) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return false;
    value = it->get<std::string>();
    return true;
}

std::int64_t FileSizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

void UploadChunk(const ConversionCallback& callback, const ConversionRequest& request, UploadState state,
                 std::int64_t offset, TaskManager& tasks);
void StartConvertedDownload(const ConversionCallback& callback, const std::string& convertedName,
                            const std::string& token, std::int64_t position, const std::string& datasetName,
                            TaskManager& tasks);

void OnUploadReply(const ConversionRequest& request, std::int64_t size, const ConversionCallback& callback,
                   const std::string& body, TaskManager& tasks) {
    if (body.empty()) return Fail(callback, kNoAnswer);
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    UploadState state;
    state.size = size;
    std::string status;
    std::int64_t maxSize = 0;
    if (!reply.is_object() || !ReadText(reply, "status", status) || !ReadInt32(reply, "maxSize", maxSize))
        return Fail(callback, kNoAnswer);
    if (maxSize < size) return Fail(callback, kTooLarge);
    if (status == "-1") {
        std::string message;
        ReadText(reply, "message", message);
        return callback(false, AnsiText(message));
    }
    if (status != "0" || !ReadText(reply, "fileToken", state.token)) return Fail(callback, kNoAnswer);
    if (size < 0) return Fail(callback, kUploadFailed);
    UploadChunk(callback, request, state, 0, tasks);
}

void OnChunkReply(const ConversionRequest& request, UploadState state, const ConversionCallback& callback,
                  const std::string& body, TaskManager& tasks) {
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    std::string status;
    if (!reply.is_object() || !ReadText(reply, "status", status)) return Fail(callback, kUploadFailed);
    if (status == "1") {
        std::string converted;
        if (!ReadText(reply, "file", converted)) return Fail(callback, kUploadFailed);
        return StartConvertedDownload(callback, converted, state.token, 0, request.datasetName, tasks);
    }
    std::int64_t next = 0;
    if (status != "0" || !ReadInt32(reply, "size", next) || next < 0 || next > state.size)
        return Fail(callback, kUploadFailed);
    // A reply that does not take the upload past what was ever acknowledged asks for a chunk
    // again; so the number of requests stays bounded whatever the service answers.
    if (next > state.acknowledged) {
        state.acknowledged = next;
        state.stalls = 0;
    } else if (++state.stalls > kMaxUploadStalls) {
        return Fail(callback, kUploadFailed);
    }
    UploadChunk(callback, request, state, next, tasks);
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
