// Posting encoded requests to the cloud service and reading their results.
#include "net/service_call.h"

#include "core/text.h"
#include "net/request_cipher.h"

namespace Tavrik {

std::string g_cloudServiceHost = "127.0.0.1";
std::uint16_t g_cloudServicePort = kDefaultCloudServicePort;
std::string g_updateServiceHost = "127.0.0.1";
std::uint16_t g_updateServicePort = kDefaultCloudServicePort;

namespace {
constexpr std::size_t kHex16Length = 16;
}

bool IsValidItemName(const std::string& name) {
    // The empty test has to come first, as front() is undefined on an empty string. The
    // leading-dot rule also rejects "." and "..". The limit counts characters, so 256 two-byte
    // letters pass although they take 512 bytes.
    return !name.empty() && name.front() != '.' && Utf8Length(name) <= kMaxItemNameCharacters;
}

bool IsHex16(const std::string& text) {
    if (text.size() != kHex16Length) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool PostServiceRequest(HttpCli& client, const nlohmann::json& request, const std::string& path, std::string& reply) {
    reply.clear();
    client.method = HttpMethod::Post;
    client.host = g_cloudServiceHost;
    client.path = path;
    client.port = g_cloudServicePort;
    client.body.clear();
    std::string text;
    try {
        // The strict handler throws on text that is not valid UTF-8, so such a request ends here
        // with an empty reply and nothing sent.
        text = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    AppendRequestField(text, client.body);
    bool succeeded = false;
    client.onData = [&reply](HttpCli&, const std::uint8_t* data, int length) {
        if (data && length > 0) reply.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    };
    client.onDone = [&reply, &succeeded](HttpCli& done) {
        // The sign is tested before the cast, since a negative length would become a huge unsigned
        // one. If this callback does not run, `succeeded` stays false.
        succeeded = done.status == 200 && done.contentLength >= 0 &&
                    reply.size() == static_cast<std::size_t>(done.contentLength);
    };
    client.Perform();
    // The callbacks refer to this frame; they must not outlive it.
    client.onData = nullptr;
    client.onDone = nullptr;
    return succeeded;
}

int ResultOf(const nlohmann::json& reply) {
    if (!reply.is_object()) return kServiceNetworkError;
    const auto it = reply.find("result");
    if (it == reply.end()) return kServiceNetworkError;
    // Signed and unsigned integers both pass; 3.0, "3" and true do not.
    if (it->is_number_integer()) return it->get<int>();
    return kServiceNetworkError;
}

int CallService(HttpCli& client, const nlohmann::json& request, const std::string& path) {
    std::string reply;
    if (!PostServiceRequest(client, request, path, reply)) return kServiceNetworkError;
    // With exceptions off, malformed text gives a discarded value instead of a throw. An empty
    // body with status 200 ends here too, and the caller gets 13.
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    if (parsed.is_discarded()) return kServiceNetworkError;
    return ResultOf(parsed);
}

}  // namespace Tavrik
