// Connection limits of the stand-in server; see connection_limits.h.
#include "tools/standin_server/connection_limits.h"

#include "tools/standin_server/budgeted_stream.h"
#include "tools/standin_server/reply_faults.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace Tavrik::Standin {
namespace {

// The room a request reserved for its body, released once its answer is written. Requests run
// on the worker that serves their connection, from the head's arrival to the answer.
thread_local std::size_t t_reservedBodyBytes = 0;

// True for one or more digits and nothing else.
bool IsDecimal(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// True when the request's Content-Length headers are all plain decimal numbers and agree: the
// library takes the leading digits of "1e9" or "5, 5", which would misread the body. A request
// framed both by a length and by chunks, or by a transfer coding other than chunked alone, could
// be read in two ways, one of which may smuggle a second request in its body.
bool ContentLengthIsSound(const httplib::Request& request) {
    if (request.has_header("Transfer-Encoding")) {
        return !request.has_header("Content-Length") && request.get_header_value_count("Transfer-Encoding") == 1 &&
               strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
    }
    const auto [first, last] = request.headers.equal_range("Content-Length");
    for (auto it = first; it != last; ++it) {
        if (!IsDecimal(it->second) || it->second != first->second) return false;
    }
    return true;
}

// The announced size of the body of a request whose Content-Length is sound, the largest body
// for a chunked one.
std::size_t AnnouncedBodyBytes(const httplib::Request& request) {
    if (request.has_header("Transfer-Encoding")) return kMaxRequestBodyBytes;
    const std::string length = request.get_header_value("Content-Length");
    if (length.empty()) return 0;
    // Twenty digits or more are past any limit; fewer fit the conversion.
    return length.size() >= 20 ? kMaxRequestBodyBytes + 1 : std::stoull(length);
}

void Refuse(httplib::Response& response, int status, const char* why) {
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content(why, "text/plain");
}

// Raises the soft limit of open descriptors, within the hard one, so that every connection that
// has a thread can also have its socket: the usual soft limit of 1024 would refuse them first.
void RaiseOpenFileLimit(std::size_t connectionThreads) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = connectionThreads + kSpareFileDescriptors;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::chrono::milliseconds Milliseconds(time_t seconds, time_t microseconds) {
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

}  // namespace

void LimitedServer::TakePortAlone(int socket) {
    // SO_REUSEADDR alone, in place of the library's SO_REUSEPORT: the port can be taken again at
    // once after a stop (its last connections in TIME_WAIT), but not while another server
    // listens on it, which SO_REUSEPORT allows, splitting the clients between the two servers
    // (two data folders, and connections lost when the other one ends).
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listeningSocket_ = socket;
}

LimitedServer::LimitedServer(std::chrono::milliseconds requestWaitBudget, std::size_t connectionThreads,
                             TestControls testControls)
    : requestWaitBudget_(requestWaitBudget) {
    RaiseOpenFileLimit(connectionThreads);
    new_task_queue = [this, connectionThreads] {
        auto* threads = new ConnectionThreads(connectionThreads, idle_);
        threads_ = threads;
        return threads;
    };
    set_read_timeout(kReadTimeoutSeconds, 0);
    set_payload_max_length(kMaxRequestBodyBytes);
    set_socket_options([this](socket_t socket) { TakePortAlone(socket); });
    set_pre_routing_handler([this, testControls](const httplib::Request& request, httplib::Response& response) {
        if (testControls == TestControls::kOff && AsksForFault(request)) {
            Refuse(response, 403, "the test controls are off");
            return HandlerResponse::Handled;
        }
        if (!ContentLengthIsSound(request)) {
            Refuse(response, 400, "malformed or ambiguous Content-Length");
            return HandlerResponse::Handled;
        }
        if (AnnouncedBodyBytes(request) > kMaxRequestBodyBytes) {
            // Refused from the head: the connection closes instead of reading the body away.
            Refuse(response, 413, "request body over the limit");
            return HandlerResponse::Handled;
        }
        if (!ReserveBody(request)) {
            Refuse(response, 503, "too many request bodies in flight");
            return HandlerResponse::Handled;
        }
        return HandlerResponse::Unhandled;
    });
}

bool LimitedServer::RaiseListenBacklog() {
    const int socket = listeningSocket_;
    return socket >= 0 && ::listen(socket, kListenBacklog) == 0;
}

std::size_t LimitedServer::OpenConnections() {
    ConnectionThreads* threads = threads_;
    return threads != nullptr ? threads->Connections() : 0;
}

bool LimitedServer::ReserveBody(const httplib::Request& request) {
    const std::size_t bytes = AnnouncedBodyBytes(request);
    std::size_t used = bodyBytesInFlight_.load();
    do {
        if (used + bytes > kMaxBodiesInFlightBytes) return false;
    } while (!bodyBytesInFlight_.compare_exchange_weak(used, used + bytes));
    t_reservedBodyBytes = bytes;
    return true;
}

// The library's own loop over the requests of one connection, with a budgeted stream in place
// of its socket stream and the body reservation released after each request.
bool LimitedServer::process_and_close_socket(socket_t sock) {
    // Answers go out at once, not after the client's delayed acknowledgement of the last piece.
    const int noDelay = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    BudgetedStream stream(sock, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                          Milliseconds(write_timeout_sec_, write_timeout_usec_));
    const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
    bool served = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        // Between two requests the thread goes to a connection that waits for one, unless
        // another thread is already being freed for it.
        if (left != keep_alive_max_count_ && threads_.load()->FreeForWaitingConnection()) break;
        idle_.Enter(sock);
        const bool arrived = stream.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), running);
        if (!idle_.Leave(sock) || !arrived) break;
        stream.StartRequest(requestWaitBudget_);
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        bodyBytesInFlight_ -= t_reservedBodyBytes;
        t_reservedBodyBytes = 0;
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace Tavrik::Standin
