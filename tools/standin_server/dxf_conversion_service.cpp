#include "tools/standin_server/dxf_conversion_service.h"

#include "auxdata/gzip_member.h"
#include "core/file_system.h"
#include "core/path.h"
#include "tools/standin_server/converter_process.h"
#include "tools/standin_server/expansion_refusal.h"
#include "tools/standin_server/reply_faults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace Tavrik::Standin {

namespace {

constexpr char kUploadPath[] = "/files/upload";
constexpr char kDownloadPath[] = "/files/download";
constexpr char kJsonType[] = "application/json";
constexpr char kBinaryType[] = "application/octet-stream";
// The status of a failed chunk: neither "go on" nor "done".
constexpr char kFailedStatus[] = "2";
// The HTTP status of a refusal for want of room: the service is busy, not the request wrong.
constexpr int kBusyStatus = 503;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Gzip(const std::string& bytes) {
    const auto member = GzipMember(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return std::string(member.begin(), member.end());
}

bool Gunzip(const std::string& body, std::string& out) {
    std::vector<std::uint8_t> inflated;
    if (!InflateMember(body, inflated, kMaxDrawingBytes)) return false;
    out.assign(inflated.begin(), inflated.end());
    return true;
}

// The block of the store at `path` that starts at `pos`, read alone: a store of hundreds of
// megabytes goes in thousands of blocks, which must neither read it whole nor hold it each. Its
// status "0" when more blocks follow, "1" for the last, "-1" when `pos` lies past the store's end;
// the failed status when the store cannot be read.
std::string ReadBlock(const std::string& path, long long pos, std::string& block) {
    std::ifstream store(path, std::ios::binary | std::ios::ate);
    const long long size = store ? static_cast<long long>(store.tellg()) : -1;
    if (size < 0) return kFailedStatus;
    if (pos < 0 || pos > size) return "-1";
    const long long length = std::min(static_cast<long long>(kConversionBlockBytes), size - pos);
    block.resize(static_cast<std::size_t>(length));
    if (!store.seekg(pos) || !store.read(block.data(), length)) {
        block.clear();
        return kFailedStatus;
    }
    return pos + length >= size ? "1" : "0";
}

// Removes the folder of the conversions with all it holds. Its path ends with a separator, which
// would lead the removal through a link in its place; without it, a link is removed as itself.
void RemoveFolder(std::string folder) {
    folder.pop_back();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void SendJson(const httplib::Request& request, httplib::Response& response, const std::string& fault,
              const nlohmann::json& reply) {
    const std::string body = fault == "not-json" ? std::string("<html>busy</html>") : reply.dump();
    SendBody(WithFault(request, fault), response, body, kJsonType);
}

}  // namespace

ConversionService::ConversionService(std::string dataFolder, ArmedFaults& faults, const ConversionLimits& limits,
                                     const ConverterLimits& converter)
    : folder_(WithTrailingSlash(std::move(dataFolder)) + "conversions/"),
      faults_(faults),
      converter_(converter),
      exchanges_(limits, folder_) {}

void ConversionService::ClearLeftovers() {
    // Exchanges live in a server's memory alone: whatever an earlier run ended midway (killed,
    // say) left in the folder, drawings, stores and their journals, no exchange can take up again.
    RemoveFolder(folder_);
}

void ConversionService::AddRoutes(httplib::Server& server) {
    server.Post(kUploadPath, [this](const httplib::Request& request, httplib::Response& response) { Upload(request, response); });
    server.Post(kDownloadPath, [this](const httplib::Request& request, httplib::Response& response) { Download(request, response); });
}

void ConversionService::Upload(const httplib::Request& request, httplib::Response& response) {
    const std::string fault = faults_.Take(kUploadPath);
    if (request.get_header_value("fileToken").empty()) Open(request, fault, response);
    else Chunk(request, fault, response);
}

void ConversionService::Open(const httplib::Request& request, const std::string& fault, httplib::Response& response) {
    const std::string fileName = request.get_header_value("file");
    std::string value;
    nlohmann::json reply = {{"status", "0"}, {"maxSize", kMaxDrawingBytes}};
    if (Lower(PathExtension(fileName)) == "dwg") {
        reply = {{"status", "-1"}, {"maxSize", kMaxDrawingBytes}, {"message", "不支持DWG图纸：转换服务没有DWG读取器"}};
    } else if (fault == "refuse") {
        reply = {{"status", "-1"}, {"maxSize", kMaxDrawingBytes}, {"message", "转换服务繁忙，请稍后再试"}};
    } else {
        std::lock_guard lock(mutex_);
        exchanges_.DropIdle();
        const std::string token = std::to_string(std::random_device{}()) + "-" + std::to_string(++next_);
        if (exchanges_.Open(token, fileName)) {
            reply["fileToken"] = token;
        } else {
            reply = {{"status", "-1"},
                     {"maxSize", kMaxDrawingBytes},
                     {"message", "转换服务繁忙：同时进行的转换已有" + std::to_string(exchanges_.Limits().exchanges) +
                                     "个，请稍后再试"}};
            response.status = kBusyStatus;
        }
    }
    if (FaultValue(fault, "status", value)) reply["status"] = value;
    if (FaultValue(fault, "max-size", value)) reply["maxSize"] = std::atoi(value.c_str());
    SendJson(request, response, fault, reply);
}

void ConversionService::Chunk(const httplib::Request& request, const std::string& fault, httplib::Response& response) {
    const std::string token = request.get_header_value("fileToken");
    nlohmann::json reply = {{"status", "0"}};
    std::string chunk;
    const bool inflated = Gunzip(request.body, chunk);
    std::unique_lock lock(mutex_);
    exchanges_.DropIdle();
    ConversionExchanges::Exchange* exchange = exchanges_.Find(token);
    if (exchange == nullptr || exchange->converting) {
        reply = {{"status", kFailedStatus}, {"size", 0}};
    } else if (inflated && fault != "lose") {
        const std::size_t before = exchange->held.size();
        switch (exchanges_.Add(*exchange, chunk, kMaxDrawingBytes)) {
        case ConversionExchanges::Added::kPastDrawingLimit:
            reply = {{"status", kFailedStatus}, {"size", before}};
            exchanges_.Drop(token);
            break;
        case ConversionExchanges::Added::kPastHeldLimit:
            reply = {{"status", kFailedStatus},
                     {"size", before},
                     {"message", "转换服务繁忙：正在上传的图纸太多，请稍后再试"}};
            response.status = kBusyStatus;
            exchanges_.Drop(token);
            break;
        case ConversionExchanges::Added::kAdded:
            reply["size"] = exchange->held.size();
            if (request.get_header_value("status") == "1") reply = Finish(token, request, lock, response);
            break;
        }
    } else {
        // A chunk lost on the way: the reply asks for it again.
        reply["size"] = exchange->held.size();
    }
    lock.unlock();
    std::string value;
    if (FaultValue(fault, "status", value)) reply["status"] = value;
    if (FaultValue(fault, "size", value)) reply["size"] = std::atoll(value.c_str());
    SendJson(request, response, fault, reply);
}

nlohmann::json ConversionService::Finish(const std::string& token, const httplib::Request& request,
                                         std::unique_lock<std::mutex>& lock, httplib::Response& response) {
    ConversionExchanges::Exchange& exchange = *exchanges_.Find(token);
    const std::string fileName = exchange.fileName;
    std::string drawing;
    if (!exchanges_.StartConverting(exchange, drawing)) {
        const std::size_t held = exchange.held.size();
        exchanges_.Drop(token);
        response.status = kBusyStatus;
        return {{"status", kFailedStatus},
                {"size", held},
                {"message", "转换服务繁忙：正在转换的图纸已有" + std::to_string(exchanges_.Limits().converting) +
                                "个，请稍后再试"}};
    }
    lock.unlock();
    std::string error;
    const std::string converted = Convert(token, fileName, drawing, request, error);
    lock.lock();
    // The size told is the drawing's, which the service held whole until now.
    const std::int64_t size = static_cast<std::int64_t>(drawing.size());
    if (converted.empty()) {
        exchanges_.Drop(token);
        return {{"status", kFailedStatus}, {"message", error}, {"size", size}};
    }
    ConversionExchanges::Exchange& done = *exchanges_.Find(token);
    done.converting = false;
    done.converted = converted;
    return {{"status", "1"}, {"file", converted}, {"size", size}};
}

std::string ConversionService::Convert(const std::string& token, const std::string& fileName,
                                       const std::string& drawing, const httplib::Request& request,
                                       std::string& error) {
    if (!WithinExpansionLimits(drawing, error)) return {};
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::string drawingPath = folder_ + token + "." + Lower(PathExtension(fileName));
    std::ofstream(drawingPath, std::ios::binary | std::ios::trunc) << drawing;
    DrawingConversion conversion;
    conversion.drawingPath = drawingPath;
    conversion.storePath = exchanges_.StorePath(token);
    conversion.layerBase = PathBaseName(fileName);
    conversion.sourceDefinition = request.get_header_value("srcPrj");
    conversion.targetDefinition = request.get_header_value("destPrj");
    conversion.xOffset = std::strtod(request.get_header_value("xOffset").c_str(), nullptr);
    conversion.yOffset = std::strtod(request.get_header_value("yOffset").c_str(), nullptr);
    const bool converted = RunConverter(conversion, converter_, error);
    RemoveFile(drawingPath);
    return converted ? PathBaseName(fileName) + ".ode" : std::string();
}

void ConversionService::Download(const httplib::Request& request, httplib::Response& response) {
    const std::string fault = faults_.Take(kDownloadPath);
    const std::string token = request.get_header_value("fileToken");
    std::string converted;
    std::string storePath;
    {
        std::lock_guard lock(mutex_);
        exchanges_.DropIdle();
        if (const ConversionExchanges::Exchange* exchange = exchanges_.Find(token)) converted = exchange->converted;
        storePath = exchanges_.StorePath(token);
    }
    std::string status = kFailedStatus;
    std::string block;
    if (!converted.empty()) {
        status = ReadBlock(storePath, std::atoll(request.get_header_value("pos").c_str()), block);
        response.set_header("file", converted);
    }
    if (status == "1") {
        // The last block is on its way: the exchange has ended.
        std::lock_guard lock(mutex_);
        exchanges_.Drop(token);
    }
    std::string value;
    if (FaultValue(fault, "status", value)) status = value;
    if (fault != "no-status") response.set_header("status", status);
    const std::string body = fault == "bad-gzip" ? std::string("not a gzip member") : Gzip(block);
    SendBody(WithFault(request, fault), response, body, kBinaryType);
}

}  // namespace Tavrik::Standin
