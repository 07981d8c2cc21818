// The room that the request bodies being received at once take together, counted by the bytes
// each has received so far: a client that announces a large body and sends it slowly holds only
// what it has sent, so that it cannot keep other clients' bodies out. Shared by every connection
// of the server; each takes bytes as they arrive and gives them back once its request has been
// answered.
#pragma once

#include <atomic>
#include <cstddef>

namespace Tavrik::Standin {

class BodyRoom {
public:
    explicit BodyRoom(std::size_t bytes) noexcept : limit_(bytes) {}

    // Takes `bytes` more; false, taking nothing, when they do not fit in what is left.
    bool Take(std::size_t bytes) noexcept;
    void Give(std::size_t bytes) noexcept { used_ -= bytes; }
    std::size_t Used() const noexcept { return used_.load(); }
    std::size_t Left() const noexcept;

private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace Tavrik::Standin
