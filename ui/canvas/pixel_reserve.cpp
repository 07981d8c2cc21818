// The reserve's buffers are written on its thread and handed out under one mutex.
#include "ui/canvas/pixel_reserve.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace Tavrik {
namespace {

using Buffer = PixelReserve::Buffer;

struct ReserveState {
    std::mutex mutex;
    std::vector<Buffer> ready;  // under mutex; written ahead, then kept ones, oldest kept first
    std::size_t keptBytes = 0;  // under mutex: of the released buffers among them
    std::thread filler;         // started and joined on the main thread

    // Waits for the thread and frees the buffers not taken.
    void Stop() noexcept {
        if (filler.joinable()) {
            filler.join();
        }
        std::lock_guard lock(mutex);
        for (const Buffer& buffer : ready) {
            std::free(buffer.memory);
        }
        ready.clear();
        keptBytes = 0;
    }
    // A program that ends without Stop still waits for the thread rather than abort.
    ~ReserveState() { Stop(); }
};

ReserveState& State() {
    static ReserveState state;
    return state;
}

void Fill(std::vector<std::size_t> sizes) {
    ReserveState& state = State();
    for (const std::size_t size : sizes) {
        const std::size_t bytes = PixelReserve::RoundedSize(size);
        void* memory = PixelReserve::AllocateLarge(bytes);
        if (memory == nullptr) {
            return;
        }
        // Zero is transparent black in premultiplied ARGB: the image that takes it needs no fill.
        std::memset(memory, 0, bytes);
        std::lock_guard lock(state.mutex);
        state.ready.push_back(Buffer{memory, bytes, true});
    }
}

}  // namespace

std::size_t PixelReserve::RoundedSize(std::size_t bytes) noexcept {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void* PixelReserve::AllocateLarge(std::size_t bytes) noexcept {
    const std::size_t rounded = RoundedSize(bytes);
    void* memory = std::aligned_alloc(kHugePageBytes, rounded);
#ifdef MADV_HUGEPAGE
    if (memory != nullptr) {
        madvise(memory, rounded, MADV_HUGEPAGE);
    }
#endif
    return memory;
}

void PixelReserve::Start(const std::vector<std::size_t>& sizes) {
    ReserveState& state = State();
    if (state.filler.joinable()) {
        return;
    }
    state.filler = std::thread(Fill, sizes);
}

void PixelReserve::Stop() noexcept { State().Stop(); }

PixelReserve::Buffer PixelReserve::Take(std::size_t bytes) noexcept {
    if (bytes == 0) {
        return {};
    }
    ReserveState& state = State();
    std::lock_guard lock(state.mutex);
    auto best = state.ready.end();
    for (auto it = state.ready.begin(); it != state.ready.end(); ++it) {
        if (it->bytes >= bytes && it->bytes / 2 < bytes && (best == state.ready.end() || it->bytes < best->bytes)) {
            best = it;
        }
    }
    if (best == state.ready.end()) {
        return {};
    }
    const Buffer taken = *best;
    if (!taken.zeroed) {
        state.keptBytes -= taken.bytes;
    }
    state.ready.erase(best);
    return taken;
}

void PixelReserve::Release(const Buffer& buffer) noexcept {
    if (buffer.memory == nullptr) {
        return;
    }
    if (buffer.bytes > kKeptBytes) {
        std::free(buffer.memory);
        return;
    }
    ReserveState& state = State();
    std::vector<void*> freed;
    {
        std::lock_guard lock(state.mutex);
        while (state.keptBytes + buffer.bytes > kKeptBytes) {
            const auto oldest = std::find_if(state.ready.begin(), state.ready.end(),
                                             [](const Buffer& kept) { return !kept.zeroed; });
            state.keptBytes -= oldest->bytes;
            freed.push_back(oldest->memory);
            state.ready.erase(oldest);
        }
        state.ready.push_back(Buffer{buffer.memory, buffer.bytes, false});
        state.keptBytes += buffer.bytes;
    }
    for (void* memory : freed) {
        std::free(memory);
    }
}

std::size_t PixelReserve::ReadyBytes() noexcept {
    ReserveState& state = State();
    std::lock_guard lock(state.mutex);
    std::size_t bytes = 0;
    for (const Buffer& buffer : state.ready) {
        bytes += buffer.bytes;
    }
    return bytes;
}

}  // namespace Tavrik
