// Stand-in replies and their failure modes.
#include "tools/standin_server/reply_faults.h"

#include "core/compression.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace Tavrik::Standin {

namespace {

constexpr char kFaultHeader[] = "X-Standin-Fault";
constexpr char kResultHeader[] = "X-Standin-Result";
constexpr char kDelayPrefix[] = "delay:";
constexpr char kBinaryType[] = "application/octet-stream";
// Pieces of a chunked or unframed body: several, so that a client reads the body in parts.
constexpr std::size_t kPieceBytes = 4000;
// Pieces of a body sent with its length: a file's is read from the disk one piece at a time.
constexpr std::size_t kFramedPieceBytes = 64 * 1024;

// The faults that change how a body is framed or cut, as opposed to when it is sent.
bool IsFramingFault(const std::string& fault) {
    return fault == "truncate" || fault == "drop" || fault == "bad-length" || fault == "chunked" || fault == "unframed";
}

void SendPiecesWithoutLength(httplib::Response& response, BodySource body, const char* contentType,
                             BodyFraming framing) {
    const auto provider = [body = std::move(body), framing](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body.size) {
            std::string piece;
            return body.read(offset, std::min(kPieceBytes, body.size - offset), piece) &&
                   sink.write(piece.data(), piece.size());
        }
        if (framing == BodyFraming::kChunked) {
            sink.done();
            return true;
        }
        return false;  // drops the connection: without a length only its end ends the body
    };
    if (framing == BodyFraming::kChunked) {
        response.set_chunked_content_provider(contentType, provider);
        return;
    }
    response.set_header("Connection", "close");
    response.set_content_provider(contentType, provider);
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& records, bool zlibWrapper) {
    std::vector<std::uint8_t> out;
    if (zlibWrapper) {
        uLongf size = compressBound(static_cast<uLong>(records.size()));
        out.resize(size);
        if (compress2(out.data(), &size, records.data(), static_cast<uLong>(records.size()), Z_BEST_COMPRESSION) != Z_OK)
            return {};
        out.resize(size);
        return out;
    }
    z_stream stream{};
    if (!InitGzipDeflate(stream)) return {};
    const std::uint32_t size = DeflateToVector(stream, records.data(), static_cast<std::int32_t>(records.size()), out);
    out.resize(size);
    return out;
}

}  // namespace

std::string FaultOf(const httplib::Request& request) {
    return request.get_header_value(kFaultHeader);
}

bool AsksForFault(const httplib::Request& request) {
    return request.has_header(kFaultHeader) || request.has_header(kResultHeader);
}

void ApplyDelay(const httplib::Request& request) {
    const std::string fault = FaultOf(request);
    if (fault.rfind(kDelayPrefix, 0) != 0) return;
    const int seconds = std::clamp(std::atoi(fault.c_str() + sizeof(kDelayPrefix) - 1), 0, kMaxDelaySeconds);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void SendWithoutLength(httplib::Response& response, std::string body, const char* contentType, BodyFraming framing) {
    SendPiecesWithoutLength(response, BytesSource(std::move(body)), contentType, framing);
}

void SendBody(const httplib::Request& request, httplib::Response& response, std::string body, const char* contentType) {
    if (IsFramingFault(FaultOf(request))) return SendBodyFrom(request, response, BytesSource(std::move(body)), contentType);
    ApplyDelay(request);
    response.set_content(std::move(body), contentType);
}

void SendBodyFrom(const httplib::Request& request, httplib::Response& response, BodySource body,
                  const char* contentType) {
    ApplyDelay(request);
    const std::string fault = FaultOf(request);
    if (fault == "chunked" || fault == "unframed") {
        return SendPiecesWithoutLength(response, std::move(body), contentType,
                                       fault == "chunked" ? BodyFraming::kChunked : BodyFraming::kClose);
    }
    const std::size_t size = body.size;
    const std::size_t announced = fault == "bad-length" && size != 0 ? size - 1 : size;
    const std::size_t sent = fault == "truncate" && size != 0 ? size - 1 : fault == "drop" ? 0 : size;
    response.set_content_provider(announced, contentType,
                                  [body = std::move(body), announced, sent](std::size_t offset, std::size_t,
                                                                            httplib::DataSink& sink) {
                                      // Past what is sent the connection is dropped.
                                      if (offset >= sent) return false;
                                      std::size_t end = std::min(sent, offset + kFramedPieceBytes);
                                      // The piece that reaches the announced length carries the
                                      // rest of what is sent (one byte more under bad-length).
                                      if (end >= announced) end = sent;
                                      std::string piece;
                                      return body.read(offset, end - offset, piece) &&
                                             sink.write(piece.data(), piece.size());
                                  });
}

void SendServiceReply(const httplib::Request& request, httplib::Response& response, int result,
                      const std::vector<std::uint8_t>& records) {
    const std::string resultText = request.has_header(kResultHeader) ? request.get_header_value(kResultHeader)
                                                                     : std::to_string(result);
    const std::string json = "{\"result\":" + resultText + "}";
    std::string body(4, '\0');
    const auto length = static_cast<std::uint32_t>(json.size());
    for (int i = 0; i < 4; ++i) body[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    body += json;
    if (!records.empty()) {
        const auto compressed = Compress(records, FaultOf(request) == "zlib");
        body.append(compressed.begin(), compressed.end());
    }
    SendBody(request, response, std::move(body), kBinaryType);
}

}  // namespace Tavrik::Standin
