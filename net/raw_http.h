// Plain HTTP/1.1 over the pool's keep-alive sockets: non-blocking sends and receives of as much
// as the socket takes or holds, waiting on the socket at most 10 ms at a time so that time-outs
// and the abort flag are checked often.
#pragma once

#include "net/http_cli.h"

#include <cstdint>

namespace Tavrik {

// Owns a socket handle: the destructor closes a valid handle.
class SockBase {
public:
    SockBase() = default;
    explicit SockBase(std::int64_t handle, bool ipv6 = false) noexcept : handle_(handle), ipv6_(ipv6 ? 1 : 0) {}
    virtual ~SockBase();
    SockBase(const SockBase&) = delete;
    SockBase& operator=(const SockBase&) = delete;

    std::int64_t Handle() const noexcept { return handle_; }
    bool IsIpv6() const noexcept { return ipv6_ != 0; }
    bool IsValid() const noexcept { return handle_ >= 0; }
    // Gives up ownership without closing.
    std::int64_t Detach() noexcept;
    void Close() noexcept;
    // Closes the handle held and takes over another.
    void Reset(std::int64_t handle, bool ipv6) noexcept;

private:
    std::int64_t handle_ = -1;
    std::uint8_t ipv6_ = 0;
};

class Socket : public SockBase {
public:
    using SockBase::SockBase;
};

class RawHttp : public HttpCli {
public:
    // Most bytes taken from the socket by one receive; the data callback gets at most this much
    // at once. Loopback transfers of large files spend their time in system calls with less.
    static constexpr int kReceiveBytes = 64 * 1024;

    RawHttp() = default;
    ~RawHttp() override = default;

    void Perform() override;

    std::int32_t sendTimeout = 0;         // seconds without sending progress; 0 = no limit
    std::int32_t receiveTimeout = 0;      // seconds between received pieces once the answer began
    std::int32_t firstAnswerTimeout = 0;  // seconds to the first received piece after sending
    bool messageComplete = false;
    // Set when the exchange failed because the server closed the connection where an answer
    // framed by neither a length nor chunks ends (RFC 9112, 6.3). The transport fails such an
    // answer, since a cut-short body cannot be told from a whole one; a caller that can check
    // the body it received may still take it.
    bool closeEndedBody = false;

    // The request head as it will be sent: request line, the caller's headers, then the
    // Host, Connection and Content-Length headers that the caller left out.
    std::string ComposeHead() const;

private:
    int AfterHeaders() override;
    // Sends the head and the body together, in as few system calls as the socket allows.
    bool SendRequest(int fd, const std::string& head, std::int64_t& lastProgress);
    bool ReceiveResponse(int fd, std::int64_t& lastProgress);
};

}  // namespace Tavrik
