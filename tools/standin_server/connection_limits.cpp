// Connection limits of the stand-in server; see connection_limits.h.
#include "tools/standin_server/connection_limits.h"

#include "tools/standin_server/budgeted_stream.h"
#include "tools/standin_server/reply_faults.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace Tavrik::Standin {
namespace {

// The connection served on this thread, and whether its request was refused (its connection is
// closed after the answer). A request runs on the worker that serves its connection, from the
// head's arrival to the answer.
thread_local BudgetedStream* t_stream = nullptr;
thread_local bool t_refused = false;

// How long a refused connection may go on sending what it had begun, read and thrown away
// before it is closed: closed with bytes unread, the connection would be reset, and the client
// could lose the refusal before it read it. Long enough for a client to read the answer and
// close; a client that sends on is cut off then.
constexpr std::chrono::milliseconds kLingerBeforeClose{1000};

constexpr char kHeadRefusal[] = "request head over the limit";

// Answers 431 for a head whose request line alone passed the bounds: the library gives up on such
// a head without an answer.
void RefuseHeadUnanswered(BudgetedStream& stream) {
    const std::string answer = std::string("HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
                                           "Content-Type: text/plain\r\nContent-Length: ") +
                               std::to_string(sizeof kHeadRefusal - 1) + "\r\n\r\n" + kHeadRefusal;
    for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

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

// The announced size of the body of a request whose Content-Length is sound; none without one.
std::size_t AnnouncedBodyBytes(const httplib::Request& request) {
    const std::string length = request.get_header_value("Content-Length");
    if (length.empty()) return 0;
    // Twenty digits or more are past any limit; fewer fit the conversion.
    return length.size() >= 20 ? kMaxRequestBodyBytes + 1 : std::stoull(length);
}

void Refuse(httplib::Response& response, int status, const char* why) {
    t_refused = true;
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

// Stops sending, then reads and throws away what the client still sends until it closes or the
// time is up.
void Linger(int socket) {
    ::shutdown(socket, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + kLingerBeforeClose;
    char discarded[16 * 1024];
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        pollfd waiting{socket, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return;
        const ssize_t n = ::recv(socket, discarded, sizeof discarded, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    }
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
                             TestControls testControls, std::size_t bodiesInFlightBytes)
    : requestWaitBudget_(requestWaitBudget), bodyRoom_(bodiesInFlightBytes) {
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
        // Refusals of a body come from the head: the connection closes instead of reading the
        // body away.
        if (request.has_header("Transfer-Encoding")) {
            // Chunked alone, the length sound: its size would be known only once it was read.
            Refuse(response, 411, "a request body needs a Content-Length");
            return HandlerResponse::Handled;
        }
        const std::size_t body = AnnouncedBodyBytes(request);
        if (body > kMaxRequestBodyBytes) {
            Refuse(response, 413, "request body over the limit");
            return HandlerResponse::Handled;
        }
        if (body > bodyRoom_.Left()) {
            Refuse(response, 503, "too many request bodies in flight");
            return HandlerResponse::Handled;
        }
        if (t_stream != nullptr) t_stream->StartBody(body, bodyRoom_);
        return HandlerResponse::Unhandled;
    });
    // The library answers a head or a body it could not read with 400; a head past its bounds is
    // refused with 431, and a body whose bytes found no room as they came as one that did not fit
    // from the head.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        if (t_stream != nullptr && t_stream->HeadTooLarge()) {
            Refuse(response, 431, kHeadRefusal);
            return HandlerResponse::Handled;
        }
        if (t_stream == nullptr || !t_stream->OutOfRoom()) return HandlerResponse::Unhandled;
        Refuse(response, 503, "too many request bodies in flight");
        return HandlerResponse::Handled;
    }));
}

bool LimitedServer::RaiseListenBacklog() {
    const int socket = listeningSocket_;
    return socket >= 0 && ::listen(socket, kListenBacklog) == 0;
}

std::size_t LimitedServer::OpenConnections() {
    ConnectionThreads* threads = threads_;
    return threads != nullptr ? threads->Connections() : 0;
}

// The library's own loop over the requests of one connection, with a budgeted stream in place
// of its socket stream and the room of each request's body given back after it.
bool LimitedServer::process_and_close_socket(socket_t sock) {
    // Answers go out at once, not after the client's delayed acknowledgement of the last piece.
    const int noDelay = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    BudgetedStream stream(sock, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                          Milliseconds(write_timeout_sec_, write_timeout_usec_),
                          HeadBounds{kMaxRequestHeadBytes, kMaxRequestHeadLines});
    const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
    t_stream = &stream;
    bool served = false;
    bool refused = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        // Between two requests the thread goes to a connection that waits for one, unless
        // another thread is already being freed for it.
        if (left != keep_alive_max_count_ && threads_.load()->FreeForWaitingConnection()) break;
        idle_.Enter(sock);
        const bool arrived = stream.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), running);
        if (!idle_.Leave(sock) || !arrived) break;
        stream.StartRequest(requestWaitBudget_);
        bool closed = false;
        t_refused = false;
        served = process_request(stream, left == 1, closed, nullptr);
        stream.EndBody();
        if (stream.HeadTooLarge() && !t_refused) {
            RefuseHeadUnanswered(stream);
            t_refused = true;
        }
        refused = t_refused;
        if (!served || closed || refused) break;
    }
    t_stream = nullptr;
    if (refused) Linger(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace Tavrik::Standin
