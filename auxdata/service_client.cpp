/*
 * Prepares a raw HTTP client before its exchange: one function sets address and time-outs, the
 * other installs a receive callback that gathers the reply in the caller's string.
 */
#include "auxdata/service_client.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kSendTimeout = 30;
constexpr std::int32_t kReceiveTimeout = 30;
constexpr std::int32_t kFirstAnswerTimeout = 60;

}  // namespace

void ConfigureServiceClient(RawHttp& client, const std::string& host, std::uint16_t port) {
    client.host = host;
    client.port = port;
    client.requestHeaders.emplace("Host", host);
    client.sendTimeout = kSendTimeout;
    client.receiveTimeout = kReceiveTimeout;
    client.firstAnswerTimeout = kFirstAnswerTimeout;
}

void CollectReplyBody(HttpCli& client, std::string& body, std::size_t maxBytes) {
    client.onData = [&body, maxBytes](HttpCli& exchange, const std::uint8_t* data, int length) {
        if (!data || length <= 0) return;
        // Tested before appending, so body never grows past maxBytes through this callback; a
        // reply of exactly maxBytes is kept.
        if (body.size() + static_cast<std::size_t>(length) > maxBytes) {
            body.clear();
            exchange.abort = true;
            return;
        }
        body.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    };
}

}  // namespace Tavrik
