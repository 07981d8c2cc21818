// Connection limits of the stand-in server; see connection_limits.h.
#include "tools/standin_server/connection_limits.h"

#include <sys/socket.h>

#include <atomic>
#include <string>

namespace Tavrik::Standin {
namespace {

// The listening socket, as the server's socket options callback sees it before it binds.
std::atomic<int> g_listeningSocket{-1};

// True for one or more digits and nothing else.
bool IsDecimal(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// True when the request's Content-Length headers are all plain decimal numbers and agree: the
// library takes the leading digits of "1e9" or "5, 5", which would misread the body.
bool ContentLengthIsSound(const httplib::Request& request) {
    const auto [first, last] = request.headers.equal_range("Content-Length");
    for (auto it = first; it != last; ++it) {
        if (!IsDecimal(it->second) || it->second != first->second) return false;
    }
    return true;
}

}  // namespace

void ApplyConnectionLimits(httplib::Server& server) {
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_payload_max_length(kMaxRequestBodyBytes);
    server.set_socket_options([](socket_t socket) {
        httplib::default_socket_options(socket);
        g_listeningSocket = socket;
    });
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (ContentLengthIsSound(request)) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 400;
        response.set_header("Connection", "close");
        response.set_content("malformed or ambiguous Content-Length", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
}

bool RaiseListenBacklog() {
    const int socket = g_listeningSocket;
    return socket >= 0 && ::listen(socket, kListenBacklog) == 0;
}

}  // namespace Tavrik::Standin
