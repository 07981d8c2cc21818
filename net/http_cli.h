// The one HTTP client interface of the program: a request description, the fields of the
// answer and four callbacks, with one blocking operation that runs the whole exchange on the
// calling thread. Two transports implement it: RawHttp (plain HTTP/1.1 over pooled keep-alive
// sockets) and CurlHttp (libcurl, the only one that speaks TLS).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct http_parser;

namespace Tavrik {

enum class HttpMethod : std::uint8_t { Get = 0, Post = 1, Head = 2, Put = 3, Delete = 4, Options = 5, Patch = 6 };

// Header names and values as text; a name may occur more than once.
using HttpHeaders = std::unordered_multimap<std::string, std::string>;

// A client is owned by whoever configures it (usually a background task) and is destroyed only
// when no Perform runs on it. The response-header sink belongs to the caller.
class HttpCli {
public:
    using Callback = std::function<void(HttpCli&)>;
    using DataCallback = std::function<void(HttpCli&, const std::uint8_t*, int)>;

    HttpCli() = default;
    virtual ~HttpCli() = default;
    HttpCli(const HttpCli&) = delete;
    HttpCli& operator=(const HttpCli&) = delete;

    // Runs one exchange and returns when it has ended: either the failure callback or the done
    // callback has run (never both). Callbacks run on the calling thread, inside Perform.
    virtual void Perform() = 0;

    Callback onHeaders;     // the response head is parsed
    DataCallback onData;    // one piece of the body, without transfer encoding
    Callback onFailure;     // the exchange failed or was aborted
    Callback onDone;        // the complete response has arrived

    bool secure = false;
    HttpMethod method = HttpMethod::Get;
    std::string host = "127.0.0.1";
    std::string path = "/";
    std::uint16_t port = 80;
    HttpHeaders requestHeaders;
    std::vector<std::uint8_t> body;

    std::int32_t status = -1;          // -1 until a response head was parsed
    std::int32_t contentLength = -1;   // -1 when the response has no Content-Length
    HttpHeaders* responseHeaders = nullptr;

    // Set by any thread to abandon the running exchange; Perform clears it when it starts.
    std::atomic<bool> abort{false};

    // Response-head parsing state shared by both transports.
    enum HeaderState : int { kHeaderNone = 0, kHeaderName = 1, kHeaderValue = 2 };
    int headerState = kHeaderNone;
    std::string headerName;
    std::string headerValue;

protected:
    // Resets the answer fields and the parse state for a new exchange.
    void ResetExchange();
    void Fail();
    void Done();

    // The http-parser callbacks for the response head; the parser's data member is the client.
    static int OnHeaderName(http_parser* parser, const char* at, std::size_t length);
    static int OnHeaderValue(http_parser* parser, const char* at, std::size_t length);
    // Stores status, content length and headers, runs the headers callback, then asks the
    // transport whether the body is to be skipped (1) or parsed (0).
    static int OnHeadersComplete(http_parser* parser);
    virtual int AfterHeaders() { return 0; }
};

// Appends host and port as a URL or Host header writes them: an IPv6 literal in brackets, the
// port only when it is not the scheme's default.
void AppendAuthority(std::string& out, const std::string& host, std::uint16_t port, std::uint16_t defaultPort);

// The method word of the request line; empty for an unknown code.
const char* HttpMethodWord(HttpMethod method) noexcept;

}  // namespace Tavrik
