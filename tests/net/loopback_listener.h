// A listening loopback socket on a free port with one thread that serves a single connection by
// a given function, for the transport tests that need answers no HTTP server library gives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace Tavrik::Testing {

class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 4) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd_, backlog) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }

    ~LoopbackListener() {
        if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
        Join();
        if (fd_ >= 0) close(fd_);
    }

    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t Port() const noexcept { return port_; }
    int Fd() const noexcept { return fd_; }

    // Accepts one connection on a thread and hands it to `serve`, which must close it.
    void ServeOnce(std::function<void(int)> serve) {
        server_ = std::thread([this, serve = std::move(serve)] {
            const int connection = accept(fd_, nullptr, nullptr);
            if (connection >= 0) serve(connection);
        });
    }

    // Waits until the served connection has been handled, so that what `serve` stored may be read.
    void Join() {
        if (server_.joinable()) server_.join();
    }

    // Reads until the end of a request head (or the peer stops sending).
    static std::string ReadHead(int connection) {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread server_;
};

}  // namespace Tavrik::Testing
