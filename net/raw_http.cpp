// The socket transport of the HTTP client.
#include "net/raw_http.h"

#include "net/connection_pool.h"
#include "net/dns_cache.h"

#include <http_parser.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace Tavrik {

namespace {

// Longest wait between two checks of the abort flag and the time-outs. The wait ends early when
// the socket becomes ready, so it adds no latency to an exchange.
constexpr int kWaitStepMs = 10;
constexpr std::uint16_t kDefaultHttpPort = 80;

bool WouldBlock(int error) noexcept {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

bool HasHeader(const HttpHeaders& headers, const char* name, bool ignoreCase) {
    for (const auto& [key, value] : headers)
        if (ignoreCase ? strcasecmp(key.c_str(), name) == 0 : key == name) return true;
    return false;
}

// Hands a socket that served a whole exchange back to the pool when it is destroyed.
struct PooledConnection {
    const std::string& host;
    std::uint16_t port;
    Socket& socket;
    bool handBack = false;
    ~PooledConnection() {
        if (handBack && socket.IsValid()) {
            const bool ipv6 = socket.IsIpv6();
            ConnectionPool::Instance().Release(host, port, socket.Detach(), ipv6);
        }
    }
};

void WaitForSocket(int fd, short events) {
    pollfd waiting{fd, events, 0};
    poll(&waiting, 1, kWaitStepMs);
}

bool LimitPassed(std::int32_t limit, std::int64_t lastProgress) {
    return limit != 0 && WallSeconds() - lastProgress > limit;
}

}  // namespace

SockBase::~SockBase() {
    Close();
}

std::int64_t SockBase::Detach() noexcept {
    const std::int64_t handle = handle_;
    handle_ = -1;
    ipv6_ = 0;
    return handle;
}

void SockBase::Reset(std::int64_t handle, bool ipv6) noexcept {
    Close();
    handle_ = handle;
    ipv6_ = ipv6 ? 1 : 0;
}

void SockBase::Close() noexcept {
    if (handle_ >= 0) close(static_cast<int>(handle_));
    handle_ = -1;
    ipv6_ = 0;
}

std::string RawHttp::ComposeHead() const {
    std::string head = HttpMethodWord(method);
    head += ' ';
    head += path;
    head += " HTTP/1.1\r\n";
    for (const auto& [name, value] : requestHeaders) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    // HTTP/1.1 servers must reject a request without Host, so one is added when missing.
    if (!HasHeader(requestHeaders, "Host", true)) {
        head += "Host: ";
        AppendAuthority(head, host, port, kDefaultHttpPort);
        head += "\r\n";
    }
    if (!HasHeader(requestHeaders, "Connection", false)) head += "Connection: keep-alive\r\n";
    if (!body.empty() && !HasHeader(requestHeaders, "Content-Length", false)) {
        head += "Content-Length: ";
        head += std::to_string(body.size());
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

int RawHttp::AfterHeaders() {
    if (method != HttpMethod::Head) return 0;
    messageComplete = true;
    return 1;  // a HEAD answer has no body whatever its head announces
}

void RawHttp::Perform() {
    ResetExchange();
    messageComplete = false;
    closeEndedBody = false;
    if (secure) {
        Fail();
        return;
    }
    const std::string head = ComposeHead();
    std::int64_t lastProgress = WallSeconds();

    Socket socket;
    for (;;) {
        if (abort.load()) {
            Fail();
            return;
        }
        bool ipv6 = false;
        bool fresh = false;
        const std::int64_t handle = ConnectionPool::Instance().Connect(host, port, ipv6, fresh);
        if (handle < 0) {
            Fail();
            return;
        }
        Socket candidate(handle, ipv6);
        if (fresh) {
            socket.Reset(candidate.Detach(), ipv6);
            break;
        }
        // A pooled connection is alive only when a receive would block: data, an orderly
        // close or an error all mean the server is done with it.
        std::uint8_t probe[1];
        const ssize_t n = recv(static_cast<int>(handle), probe, sizeof(probe), MSG_DONTWAIT | MSG_PEEK);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            socket.Reset(candidate.Detach(), ipv6);
            break;
        }
    }

    PooledConnection connection{host, port, socket};
    if (abort.load()) {
        Fail();
        connection.handBack = true;
        return;
    }
    const int fd = static_cast<int>(socket.Handle());
    if (!SendRequest(fd, head, lastProgress) || !ReceiveResponse(fd, lastProgress)) {
        Fail();
        return;
    }
    Done();
    connection.handBack = true;
}

bool RawHttp::SendRequest(int fd, const std::string& head, std::int64_t& lastProgress) {
    iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {body.data(), body.size()}};
    std::size_t first = 0;
    const std::size_t count = body.empty() ? 1 : 2;
    while (first < count) {
        msghdr message{};
        message.msg_iov = parts + first;
        message.msg_iovlen = count - first;
        // MSG_NOSIGNAL: a peer that reset the connection must give an error, not SIGPIPE.
        ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            lastProgress = WallSeconds();
            for (; first < count && static_cast<std::size_t>(n) >= parts[first].iov_len; ++first)
                n -= static_cast<ssize_t>(parts[first].iov_len);
            if (first < count) {
                parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + n;
                parts[first].iov_len -= static_cast<std::size_t>(n);
            }
        } else if (n == 0 || !WouldBlock(errno)) {
            return false;
        } else if (LimitPassed(sendTimeout, lastProgress)) {
            return false;
        } else {
            WaitForSocket(fd, POLLOUT);
        }
        if (abort.load()) return false;
    }
    return true;
}

bool RawHttp::ReceiveResponse(int fd, std::int64_t& lastProgress) {
    http_parser_settings settings{};
    settings.on_header_field = &HttpCli::OnHeaderName;
    settings.on_header_value = &HttpCli::OnHeaderValue;
    settings.on_headers_complete = &HttpCli::OnHeadersComplete;
    settings.on_body = [](http_parser* parser, const char* at, std::size_t length) {
        auto& client = *static_cast<RawHttp*>(static_cast<HttpCli*>(parser->data));
        if (at && length && client.onData)
            client.onData(client, reinterpret_cast<const std::uint8_t*>(at), static_cast<int>(length));
        return 0;
    };
    settings.on_message_complete = [](http_parser* parser) {
        static_cast<RawHttp*>(static_cast<HttpCli*>(parser->data))->messageComplete = true;
        return 0;
    };
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = static_cast<HttpCli*>(this);

    std::int32_t limit = firstAnswerTimeout;
    char buffer[kReceiveBytes];
    for (;;) {
        if (abort.load()) return false;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            limit = receiveTimeout;
            const std::size_t parsed = http_parser_execute(&parser, &settings, buffer, static_cast<std::size_t>(n));
            if (parsed != static_cast<std::size_t>(n) || HTTP_PARSER_ERRNO(&parser) != HPE_OK || parser.upgrade)
                return false;
            if (messageComplete) return true;
            lastProgress = WallSeconds();
        } else if (n == 0) {
            // Closed before the message was complete. The parser, told of the end of the
            // stream, completes an answer that this end frames; the exchange fails all the same.
            http_parser_execute(&parser, &settings, nullptr, 0);
            closeEndedBody = messageComplete && HTTP_PARSER_ERRNO(&parser) == HPE_OK;
            messageComplete = false;
            return false;
        } else if (!WouldBlock(errno)) {
            return false;  // a socket error
        } else if (LimitPassed(limit, lastProgress)) {
            return false;
        } else {
            WaitForSocket(fd, POLLIN);
        }
    }
}

}  // namespace Tavrik
