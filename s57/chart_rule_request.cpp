// Asking the chart service for the presentation rules of a cell's features.
#include "s57/chart_rule_request.h"

#include "core/compression.h"
#include "core/text.h"
#include "net/request_cipher.h"
#include "net/service_call.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Tavrik {

// Sends one compressed POST to the chart service and turns its reply into inflated records and a
// result code. RequestRules checks its arguments, compresses the payload, builds the body with a
// JSON header and performs the call; the client's callbacks gather the reply bytes and pass them
// to OnRulesReply, which fills the caller's vector. The result starts as kRulesExchangeFailed and
// is replaced only when the whole reply has been accepted, so each early return in OnRulesReply
// reports a failed exchange.
std::string g_chartServiceHost = "127.0.0.1";
std::uint16_t g_chartServicePort = kDefaultChartServicePort;

namespace {

constexpr std::size_t kJsonLengthBytes = 4;

std::uint32_t ReadLe32(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The limits apply to characters, not bytes: 32 two-byte letters take 64 bytes and still pass.
bool ValidUserName(const std::string& name) {
    const unsigned characters = Utf8Length(name);
    return characters >= kMinUserNameCharacters && characters <= kMaxUserNameCharacters;
}

}  // namespace

std::int32_t ChartRuleRequest::RequestRules(HttpCli& client, const std::string& workspaceName,
                                            const std::string& userName, std::uint64_t passwordHash,
                                            const std::uint8_t* payload, std::size_t length,
                                            std::vector<std::uint8_t>* out) {
    if (!out) return kRulesPreconditionFailed;
    // Emptied before the other checks, so a call that sends nothing cannot leave the records of an
    // earlier one behind.
    out->clear();
    if (!IsValidItemName(workspaceName) || !ValidUserName(userName) || !payload || length == 0 ||
        length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return kRulesPreconditionFailed;

    z_stream stream{};
    if (!InitGzipDeflate(stream)) return kRulesPreconditionFailed;
    std::vector<std::uint8_t> compressed;
    const std::uint32_t compressedSize = DeflateToVector(stream, payload, static_cast<std::int32_t>(length), compressed);
    if (compressedSize == 0) return kRulesPreconditionFailed;

    client.method = HttpMethod::Post;
    client.host = g_chartServiceHost;
    client.path = kChartRulePath;
    client.port = g_chartServicePort;
    const nlohmann::json header = {{"spaceName", workspaceName}, {"user", userName}, {"hash", passwordHash}};
    std::string headerText;
    try {
        headerText = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return kRulesPreconditionFailed;  // a name that is not valid UTF-8
    }
    client.body.clear();
    AppendRequestField(headerText, client.body, compressed.data(), compressedSize);

    std::vector<std::uint8_t> reply;
    std::int32_t result = kRulesExchangeFailed;
    // The body may arrive in several pieces; they are joined here and examined only on completion.
    client.onData = [&reply](HttpCli&, const std::uint8_t* data, int size) {
        if (data && size > 0) reply.insert(reply.end(), data, data + size);
    };
    client.onDone = [&reply, &result, out](HttpCli& done) { OnRulesReply(reply, result, *out, done); };
    client.Perform();
    // The callbacks refer to this frame; they must not outlive it.
    client.onData = nullptr;
    client.onDone = nullptr;
    return result;
}

void ChartRuleRequest::OnRulesReply(const std::vector<std::uint8_t>& reply, std::int32_t& result,
                                    std::vector<std::uint8_t>& out, const HttpCli& client) {
    // The sign is tested before the cast, since a negative length would turn into a huge unsigned
    // one. A reply cut short differs from its declared length and is dropped.
    if (client.status != 200 || client.contentLength < 0 || reply.size() != static_cast<std::size_t>(client.contentLength))
        return;
    std::string jsonText;
    // The end of the reply stands for "no records". In a 10-byte reply a JSON length of 6 uses up
    // the rest, so nothing is inflated; a length of 7 does not fit, and the text stays empty and
    // fails to parse below.
    std::size_t recordsAt = reply.size();
    if (reply.size() >= kJsonLengthBytes) {
        const std::uint32_t jsonLength = ReadLe32(reply.data());
        if (jsonLength == 0) {
            recordsAt = kJsonLengthBytes;
        } else if (reply.size() - kJsonLengthBytes >= jsonLength) {
            jsonText.assign(reinterpret_cast<const char*>(reply.data()) + kJsonLengthBytes, jsonLength);
            recordsAt = kJsonLengthBytes + jsonLength;
        }
    }
    if (recordsAt < reply.size()) {
        const std::size_t tail = reply.size() - recordsAt;
        const std::int32_t inflated =
            tail > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                ? 0
                : InflateToVector(reply.data() + recordsAt, static_cast<std::int32_t>(tail), out);
        // A failed inflate may have written part of its output, so it is cleared.
        if (inflated <= 0) {
            out.clear();
            return;
        }
        out.resize(static_cast<std::size_t>(inflated));
    }
    // Parsing without exceptions gives a discarded value for bad or empty text; the records
    // already inflated are then dropped, so they never accompany kRulesExchangeFailed.
    const nlohmann::json parsed = nlohmann::json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) {
        out.clear();
        return;
    }
    result = ResultOf(parsed);
}

}  // namespace Tavrik
