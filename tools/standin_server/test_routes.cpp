// The test routes of the stand-in server.
#include "tools/standin_server/test_routes.h"

#include "net/request_cipher.h"
#include "tools/standin_server/reply_faults.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Tavrik::Standin {

namespace {

// Gives a client's tests predictable replies: patterned bodies, chosen status codes, repeated
// headers, echoes of the request and text the request itself supplies. AddTestRoutes binds the
// handlers to paths under /test, and query parameters or the request body steer each reply. Most
// bodies leave through SendBody; the chunked download, the bare status and the in-flight counters
// set up their responses themselves.
constexpr char kTextType[] = "text/plain";
constexpr char kJsonType[] = "application/json";
constexpr int kPatternModulus = 251;  // a prime, so that pieces of the pattern do not repeat at buffer sizes

// Byte i is i modulo 251, so offset 250 holds 250 and offset 251 holds 0 again. Offset 4096 holds
// 80, so a swapped or repeated 4096-byte buffer shows up in a comparison.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % kPatternModulus);
    return bytes;
}

// A missing size means 0, and the cap is applied before Pattern allocates anything.
std::size_t SizeParam(const httplib::Request& request) {
    const std::size_t size = request.has_param("size") ? std::stoul(request.get_param_value("size")) : 0;
    return std::min(size, kMaxTestBytes);
}

void Bytes(const httplib::Request& request, httplib::Response& response) {
    std::string body = Pattern(SizeParam(request));
    if (request.get_param_value("chunked") != "1") {
        SendBody(request, response, std::move(body), kTextType);
        return;
    }
    ApplyDelay(request);
    SendWithoutLength(response, std::move(body), kTextType, BodyFraming::kChunked);
}

// The status a test asks for; 400 for a code that is no number from 100 to 599, which could not
// go on the wire.
int StatusParam(const std::string& text) {
    constexpr int kLowest = 100;
    constexpr int kHighest = 599;
    int code = 0;
    for (const char c : text) {
        // Testing the running value before the next digit keeps it from overflowing on long input:
        // "6000" reaches 600 after three digits and is refused at the fourth. "600" ends the loop
        // and fails the range check below.
        if (c < '0' || c > '9' || code > kHighest) return 400;
        code = code * 10 + (c - '0');
    }
    return text.empty() || code < kLowest || code > kHighest ? 400 : code;
}

void Echo(const httplib::Request& request, httplib::Response& response) {
    // An array of name and value pairs, since an object would keep only one of several headers
    // with the same name.
    nlohmann::json headers = nlohmann::json::array();
    // The names skipped here are entries httplib itself adds to the request for the connection's
    // addresses, not headers the client sent.
    for (const auto& [name, value] : request.headers)
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            headers.push_back({name, value});
    const nlohmann::json echo = {{"method", request.method}, {"headers", headers}, {"bodySize", request.body.size()}};
    SendBody(request, response, echo.dump(), kJsonType);
}

void Reply(const httplib::Request& request, httplib::Response& response) {
    const std::vector<std::uint8_t> body(request.body.begin(), request.body.end());
    std::size_t offset = 0;
    std::string text;
    if (!ReadRequestField(body, offset, text)) {
        response.status = 400;
        return;
    }
    const nlohmann::json field = nlohmann::json::parse(text, nullptr, false);
    // Malformed JSON parses to a discarded value, which is no object, so it ends here as 400 too.
    // The contains check must precede the lookup, because indexing a const object by a missing key
    // is undefined.
    if (!field.is_object() || !field.contains("reply") || !field["reply"].is_string()) {
        response.status = 400;
        return;
    }
    // The string's contents are sent as they are, not encoded again: a reply field holding the
    // text [1,2] yields the body [1,2], without quotes.
    SendBody(request, response, field["reply"].get<std::string>(), kJsonType);
}

}  // namespace

void AddTestRoutes(LimitedServer& server) {
    server.Get("/test/bytes", Bytes);
    // Requests sent over one kept-alive connection report the same client port, which lets a test
    // see whether a connection was reused.
    server.Get("/test/peer", [](const httplib::Request& request, httplib::Response& response) {
        SendBody(request, response, std::to_string(request.remote_port), kTextType);
    });
    server.Get("/test/close", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Connection", "close");
        SendBody(request, response, "closing", kTextType);
    });
    server.Get("/test/status", [](const httplib::Request& request, httplib::Response& response) {
        ApplyDelay(request);
        // No code parameter gives 200, while one that is present but empty gives 400.
        response.status = request.has_param("code") ? StatusParam(request.get_param_value("code")) : 200;
    });
    server.Get("/test/repeated", [](const httplib::Request& request, httplib::Response& response) {
        response.headers.emplace("X-Repeated", "first");
        response.headers.emplace("X-Repeated", "second");
        SendBody(request, response, "repeated", kTextType);
    });
    server.Get("/test/echo", Echo);
    server.Post("/test/echo", Echo);
    server.Put("/test/echo", Echo);
    server.Delete("/test/echo", Echo);
    server.Options("/test/echo", Echo);
    server.Patch("/test/echo", Echo);
    server.Post("/test/reply", Reply);
    // The server is captured by reference, so the counters are read at the time of each request,
    // not at registration.
    server.Get("/test/in-flight", [&server](const httplib::Request&, httplib::Response& response) {
        const nlohmann::json held = {{"connections", server.OpenConnections()}, {"bodyBytes", server.BodyBytesInFlight()}};
        response.set_content(held.dump(), kJsonType);
    });
}

}  // namespace Tavrik::Standin
