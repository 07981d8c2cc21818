// Response-head handling shared by the socket and the libcurl transports.
#include "net/http_cli.h"

#include <http_parser.h>

#include <limits>

namespace Tavrik {

const char* HttpMethodWord(HttpMethod method) noexcept {
    switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Head: return "HEAD";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
    case HttpMethod::Options: return "OPTIONS";
    case HttpMethod::Patch: return "PATCH";
    }
    return "";
}

void AppendAuthority(std::string& out, const std::string& host, std::uint16_t port, std::uint16_t defaultPort) {
    // A colon cannot occur in a host name or an IPv4 address, so it marks an IPv6 literal: "::1"
    // with port 8080 and default 80 is appended as "[::1]:8080".
    const bool ipv6Literal = host.find(':') != std::string::npos;
    if (ipv6Literal) out += '[';
    out += host;
    if (ipv6Literal) out += ']';
    if (port != defaultPort) {
        out += ':';
        out += std::to_string(port);
    }
}

// The request fields and callbacks are kept, so one client can run several exchanges.
void HttpCli::ResetExchange() {
    status = -1;
    contentLength = -1;
    if (responseHeaders) responseHeaders->clear();
    abort.store(false);
    headerState = kHeaderNone;
    headerName.clear();
    headerValue.clear();
}

void HttpCli::Fail() {
    // An unset callback is skipped, because calling an empty std::function throws.
    if (onFailure) onFailure(*this);
}

void HttpCli::Done() {
    if (onDone) onDone(*this);
}

int HttpCli::OnHeaderName(http_parser* parser, const char* at, std::size_t length) {
    auto& client = *static_cast<HttpCli*>(parser->data);
    if (!client.responseHeaders) return 0;
    // The parser may deliver a name or value in several pieces. A name piece that follows a value
    // means the previous header is complete, so it is stored before the new name starts; further
    // pieces are appended.
    if (client.headerState != kHeaderName) {
        if (client.headerState == kHeaderValue)
            client.responseHeaders->emplace(client.headerName, client.headerValue);
        client.headerState = kHeaderName;
        client.headerName.clear();
        client.headerValue.clear();
    }
    client.headerName.append(at, length);
    return 0;
}

int HttpCli::OnHeaderValue(http_parser* parser, const char* at, std::size_t length) {
    auto& client = *static_cast<HttpCli*>(parser->data);
    if (!client.responseHeaders || client.headerState == kHeaderNone) return 0;
    client.headerState = kHeaderValue;
    client.headerValue.append(at, length);
    return 0;
}

int HttpCli::OnHeadersComplete(http_parser* parser) {
    auto& client = *static_cast<HttpCli*>(parser->data);
    // No further name follows the last header, so it is stored here.
    if (client.responseHeaders && (!client.headerName.empty() || !client.headerValue.empty())) {
        client.responseHeaders->emplace(client.headerName, client.headerValue);
        client.headerName.clear();
        client.headerValue.clear();
    }
    if (parser->status_code != 0) client.status = static_cast<std::int32_t>(parser->status_code);
    // The flag tells a length of 0 from an absent header. Lengths beyond 32 bits are capped:
    // 3,000,000,000 is reported as 2147483647, not as a negative number.
    if (parser->flags & F_CONTENTLENGTH) {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        client.contentLength = static_cast<std::int32_t>(parser->content_length < kMax ? parser->content_length : kMax);
    }
    // Runs after the fields are stored, so the callback can read status, length and headers.
    if (client.onHeaders) client.onHeaders(client);
    return client.AfterHeaders();
}

}  // namespace Tavrik
