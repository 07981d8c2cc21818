// One server connection as the HTTP library reads and writes it, with the time a request takes
// charged to its budget: until the request has come whole (its head and its body) every moment
// counts, whatever the client sends meanwhile, and from then on every wait on the client (for
// room to write the answer); the server's own work on the request does not count. Once a request
// has used up its budget, reads and writes fail and the server drops the connection. Reads are
// buffered, because the library reads a request head a byte at a time. A head is bounded in its
// bytes and lines: a read past either bound fails, and the stream says so. Once a request's body
// begins, the stream gives the library no more than the body's length, and takes room for each
// of its bytes as they arrive (body_room.h).
#pragma once

#include "tools/standin_server/body_room.h"

#include <httplib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace Tavrik::Standin {

// The most a request head may hold, its request line and the blank line that ends it included.
struct HeadBounds {
    std::size_t bytes = 0;
    std::size_t lines = 0;
};

class BudgetedStream final : public httplib::Stream {
public:
    // `fd` stays the caller's; each wait lasts at most the read or write time-out.
    BudgetedStream(int fd, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout,
                   HeadBounds headBounds);

    // Starts the next request, its head first, with a fresh budget.
    void StartRequest(std::chrono::milliseconds budget);
    // The request's head has been read and its body, of `length` bytes, comes next: reads give
    // no more than that (the bytes after it are the next request's), and a read whose bytes
    // `room` cannot take fails. The request has come whole with the body's last byte.
    void StartBody(std::size_t length, BodyRoom& room);
    // Gives the room the body took back, once its request has been answered.
    void EndBody();
    // True when a read of the body failed for want of room.
    bool OutOfRoom() const noexcept { return outOfRoom_; }
    // True when a read of the head failed because the head passed its bounds.
    bool HeadTooLarge() const noexcept { return headTooLarge_; }
    // Waits up to `idle` for the next request to begin; false when the client sent nothing, closed
    // the connection or `keepWaiting` turned false meanwhile.
    template <typename KeepWaiting>
    bool WaitForRequest(std::chrono::milliseconds idle, KeepWaiting keepWaiting);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    using Clock = std::chrono::steady_clock;

    // Waits until the socket is ready for `events`, for at most the time-out and the budget left,
    // and charges the wait to the budget. False when it did not become ready.
    bool Wait(short events, std::chrono::milliseconds timeout) const;
    // While the request is still coming, charges the time since the last charge to the budget.
    void ChargeArrival() const;
    // Counts bytes of the head given to the library; false once they pass the bounds.
    bool CountHead(const char* bytes, std::size_t length);
    // Polls once for up to `timeout` without charging the budget.
    bool Ready(short events, std::chrono::milliseconds timeout) const;
    // Reads through the buffer, as the connection's bytes come, head or body.
    ssize_t ReadBuffered(char* ptr, size_t size);

    int fd_;
    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds writeTimeout_;
    HeadBounds headBounds_;
    mutable Clock::duration budget_{};
    // Whether the request is still coming (its head, or its body), and when it was last charged.
    bool arriving_ = false;
    mutable Clock::time_point charged_{};
    std::size_t headBytes_ = 0;
    std::size_t headLines_ = 0;
    bool headTooLarge_ = false;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // The body being read: its room, nothing before its head was read; the bytes still to come
    // and those taken from the room.
    BodyRoom* room_ = nullptr;
    std::size_t bodyLeft_ = 0;
    std::size_t bodyTaken_ = 0;
    bool outOfRoom_ = false;
};

template <typename KeepWaiting>
bool BudgetedStream::WaitForRequest(std::chrono::milliseconds idle, KeepWaiting keepWaiting)
{
    // Short steps, so that a server being stopped does not wait for its idle connections.
    constexpr std::chrono::milliseconds kStep{200};
    if (begin_ < end_) return true;
    for (auto waited = std::chrono::milliseconds::zero(); waited < idle && keepWaiting(); waited += kStep) {
        if (Ready(POLLIN, std::min(kStep, idle - waited))) return true;
    }
    return false;
}

}  // namespace Tavrik::Standin
