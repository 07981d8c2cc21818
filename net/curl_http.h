// The libcurl transport of the HTTP client, the only one that speaks TLS, and the process-wide
// set-up of libcurl and OpenSSL that it needs.
#pragma once

#include "net/http_cli.h"

#include <cstdint>
#include <string>

namespace Tavrik {

class CurlHttp : public HttpCli {
public:
    // Transfers slower than this many bytes per second for kLowSpeedSeconds are abandoned.
    static constexpr long kLowSpeedBytesPerSecond = 5;
    static constexpr long kLowSpeedSeconds = 10;
    static constexpr long kMaxRedirects = 10;

    CurlHttp() = default;
    ~CurlHttp() override = default;

    void Perform() override;

    std::int32_t connectTimeoutMs = 0;  // passed to libcurl; 0 = libcurl's default
    std::string headText;               // every header line of the transfer, in order

    // The URL of the request: scheme by the secure flag, host, the port unless it is the
    // scheme's default, then the path.
    std::string ComposeUrl() const;

    // libcurl's header and write callbacks; the user pointer is the client.
    static std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* client);
    static std::size_t OnBodyPiece(char* data, std::size_t size, std::size_t count, void* client);
};

// The calling thread's id, as OpenSSL's thread-id callback wants it.
unsigned long TlsThreadId();
// OpenSSL's locking callback over the process-wide lock table: numbers outside the table are
// ignored; bit 1 of the mode locks, otherwise the lock is released.
void TlsLock(int mode, int number, const char* file, int line);
// Size of the lock table (0 once it has been torn down at exit).
int TlsLockCount();

}  // namespace Tavrik
