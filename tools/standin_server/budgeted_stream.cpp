// A server connection whose waits count against its request's budget.
#include "tools/standin_server/budgeted_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Tavrik::Standin {
namespace {

// Reads smaller than this go through the buffer; larger ones (a body) go straight to the caller.
constexpr std::size_t kBufferBytes = 16 * 1024;

void AddressText(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

// The budget starts at zero, so every Wait fails until StartRequest has set one.
BudgetedStream::BudgetedStream(int fd, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout,
                               HeadBounds headBounds)
    : fd_(fd), readTimeout_(readTimeout), writeTimeout_(writeTimeout), headBounds_(headBounds), buffer_(kBufferBytes)
{
}

// Leaves the buffer alone, since it may already hold the start of this request, read along with
// the previous one. EndBody must have run after an earlier body, or the new head would be read as
// body bytes.
void BudgetedStream::StartRequest(std::chrono::milliseconds budget)
{
    budget_ = budget;
    arriving_ = true;
    charged_ = Clock::now();
    headBytes_ = headLines_ = 0;
    headTooLarge_ = false;
}

void BudgetedStream::ChargeArrival() const
{
    if (!arriving_) return;
    const auto now = Clock::now();
    budget_ -= now - charged_;
    // Moving the mark forward keeps the same stretch of time from being charged twice.
    charged_ = now;
}

bool BudgetedStream::CountHead(const char* bytes, std::size_t length)
{
    headBytes_ += length;
    headLines_ += static_cast<std::size_t>(std::count(bytes, bytes + length, '\n'));
    // The bounds themselves are still allowed: with 100 lines, the 100th line end passes and the
    // 101st fails.
    headTooLarge_ = headBytes_ > headBounds_.bytes || headLines_ > headBounds_.lines;
    return !headTooLarge_;
}

bool BudgetedStream::Ready(short events, std::chrono::milliseconds timeout) const
{
    pollfd waiting{fd_, events, 0};
    int ready;
    do {
        ready = poll(&waiting, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // A hang-up or socket error also counts as ready; the recv or send that follows then reports
    // it.
    return ready > 0;
}

bool BudgetedStream::Wait(short events, std::chrono::milliseconds timeout) const
{
    ChargeArrival();
    if (budget_ <= Clock::duration::zero()) return false;
    // Rounded up, so that a last 0.4 ms polls for 1 ms instead of turning into a poll that does
    // not wait. With 300 ms left and a time-out of 5000, the poll lasts at most 300.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(budget_);
    const auto start = Clock::now();
    const bool ready = Ready(events, std::min(timeout, left));
    if (arriving_) ChargeArrival();
    else budget_ -= Clock::now() - start;
    return ready;
}

bool BudgetedStream::is_readable() const
{
    // Bytes already in the buffer are invisible to poll, so they are checked first.
    return begin_ < end_ || Wait(POLLIN, readTimeout_);
}

bool BudgetedStream::is_writable() const
{
    return Wait(POLLOUT, writeTimeout_);
}

void BudgetedStream::StartBody(std::size_t length, BodyRoom& room)
{
    room_ = &room;
    bodyLeft_ = length;
    // An empty body has no last byte whose read would end the arrival, so it ends here.
    if (length == 0) arriving_ = false;
}

void BudgetedStream::EndBody()
{
    // Gives back exactly what was taken, also when the body broke off halfway. Clearing room_
    // turns the following reads into head reads and makes a repeated call harmless.
    if (room_ != nullptr) room_->Give(bodyTaken_);
    room_ = nullptr;
    bodyLeft_ = bodyTaken_ = 0;
    outOfRoom_ = false;
}

ssize_t BudgetedStream::read(char* ptr, size_t size)
{
    ChargeArrival();
    // Checked even when bytes are at hand: a client that keeps sending small pieces might never
    // cause a Wait, where the budget is otherwise tested.
    if (arriving_ && budget_ <= Clock::duration::zero()) return -1;
    if (room_ == nullptr) {
        const ssize_t n = ReadBuffered(ptr, size);
        return n > 0 && !CountHead(ptr, static_cast<std::size_t>(n)) ? -1 : n;
    }
    // Zero tells the library that the input ends here; bytes of a next request stay in the buffer.
    if (bodyLeft_ == 0) return 0;
    const ssize_t n = ReadBuffered(ptr, std::min(size, bodyLeft_));
    if (n <= 0) return n;
    // The refused bytes are not added to bodyTaken_, so EndBody does not give back room that was
    // never taken.
    if (!room_->Take(static_cast<std::size_t>(n))) {
        outOfRoom_ = true;
        return -1;
    }
    bodyLeft_ -= static_cast<std::size_t>(n);
    bodyTaken_ += static_cast<std::size_t>(n);
    // From here on the clock no longer runs against the budget; only waits are charged.
    if (bodyLeft_ == 0) arriving_ = false;
    return n;
}

ssize_t BudgetedStream::ReadBuffered(char* ptr, size_t size)
{
    if (begin_ == end_ && size < buffer_.size()) {
        begin_ = end_ = 0;
        // Recurses once at most: a request for the whole buffer size skips this branch and goes to
        // recv.
        const ssize_t n = ReadBuffered(buffer_.data(), buffer_.size());
        if (n <= 0) return n;
        end_ = static_cast<std::size_t>(n);
    }
    if (begin_ < end_) {
        // Hands out what is buffered without topping it up: with 10 bytes left, a read of 4000
        // returns 10.
        const std::size_t taken = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, taken);
        begin_ += taken;
        return static_cast<ssize_t>(taken);
    }
    for (;;) {
        // Tries before waiting, so bytes that are already there cost no poll. MSG_DONTWAIT keeps
        // the call from blocking even on a blocking socket, where the budget could not interrupt
        // it.
        const ssize_t n = recv(fd_, ptr, size, MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (!Wait(POLLIN, readTimeout_)) return -1;
    }
}

ssize_t BudgetedStream::write(const char* ptr, size_t size)
{
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that could end the process. The count returned may be less than `size`, and the caller
        // has to send the rest.
        const ssize_t n = send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (!Wait(POLLOUT, writeTimeout_)) return -1;
    }
}

void BudgetedStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // When the address cannot be had, `ip` and `port` keep the values the caller gave them.
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressText(address, ip, port);
}

void BudgetedStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressText(address, ip, port);
}

}  // namespace Tavrik::Standin
