// The reserve's buffers are written on its thread and handed out under one mutex.
#include "ui/canvas/pixel_reserve.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace Tavrik {
namespace {

using Buffer = PixelReserve::Buffer;

// A buffer ready to be taken; kept ones count towards the bound on what is kept.
struct Ready {
    Buffer buffer;
    bool kept = false;
};

void Unmap(const Buffer& buffer) noexcept {
    if (buffer.memory != nullptr) {
        munmap(buffer.memory, buffer.bytes);
    }
}

struct ReserveState {
    std::mutex mutex;
    std::vector<Ready> ready;   // under mutex; kept ones in the order they were kept
    std::size_t keptBytes = 0;  // under mutex
    bool filling = false;       // under mutex: the filler writes Start's buffers
    std::atomic<std::size_t> lentBytes{0};
    std::thread filler;         // started and joined on the main thread

    // Waits for the filler and frees the buffers not taken.
    void Stop() noexcept {
        if (filler.joinable()) {
            filler.join();
        }
        std::lock_guard lock(mutex);
        for (const Ready& entry : ready) {
            Unmap(entry.buffer);
        }
        ready.clear();
        keptBytes = 0;
    }

    // Keeps a buffer, freeing (into `freed`) those kept longest while the kept ones would exceed
    // the bound; under mutex.
    void Keep(const Buffer& buffer, std::vector<Buffer>& freed) {
        while (keptBytes + buffer.bytes > PixelReserve::kKeptBytes) {
            const auto oldest = std::find_if(ready.begin(), ready.end(), [](const Ready& entry) { return entry.kept; });
            keptBytes -= oldest->buffer.bytes;
            freed.push_back(oldest->buffer);
            ready.erase(oldest);
        }
        ready.push_back(Ready{buffer, true});
        keptBytes += buffer.bytes;
    }

    // Moves the kept buffers smaller than `bytes` into `freed`; under mutex.
    void DropKeptBelow(std::size_t bytes, std::vector<Buffer>& freed) {
        const auto smaller = [bytes](const Ready& entry) { return entry.kept && entry.buffer.bytes < bytes; };
        for (const Ready& entry : ready) {
            if (smaller(entry)) {
                keptBytes -= entry.buffer.bytes;
                freed.push_back(entry.buffer);
            }
        }
        std::erase_if(ready, smaller);
    }
};

// Never destroyed: images that outlive the other statics of the program still give their buffers
// back as they go, and a filler still writing at the program's end ends with it.
ReserveState& State() {
    static ReserveState& state = *new ReserveState;
    return state;
}

bool Fits(const Buffer& buffer, std::size_t bytes) noexcept { return buffer.bytes >= bytes && buffer.bytes / 2 < bytes; }

// A new buffer of `size` bytes rounded up, written with zeros (transparent black in
// premultiplied ARGB: the image that takes it needs no fill); null memory when none can be had.
Buffer WrittenBuffer(std::size_t size) {
    const std::size_t bytes = PixelReserve::RoundedSize(size);
    void* memory = PixelReserve::AllocateLarge(bytes);
    if (memory != nullptr) {
        std::memset(memory, 0, bytes);
    }
    return Buffer{memory, bytes, true};
}

void Fill(std::vector<std::size_t> sizes) {
    ReserveState& state = State();
    for (const std::size_t size : sizes) {
        const Buffer buffer = WrittenBuffer(size);
        if (buffer.memory == nullptr) {
            break;
        }
        std::lock_guard lock(state.mutex);
        state.ready.push_back(Ready{buffer, false});
    }
    std::lock_guard lock(state.mutex);
    state.filling = false;
}

}  // namespace

std::size_t PixelReserve::RoundedSize(std::size_t bytes) noexcept {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void* PixelReserve::AllocateLarge(std::size_t bytes) noexcept {
    const std::size_t rounded = RoundedSize(bytes);
    if (rounded == 0 || rounded > SIZE_MAX - kHugePageBytes) {
        return nullptr;
    }
    // One huge page more than asked, so that a 2 MiB boundary lies within; the ends around it go
    // back at once.
    void* mapped = mmap(nullptr, rounded + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (const std::uintptr_t tail = start + kHugePageBytes - aligned; tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + rounded), tail);
    }
    void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void PixelReserve::FreeLarge(const Buffer& buffer) noexcept {
    if (buffer.memory == nullptr) {
        return;
    }
    State().lentBytes -= buffer.bytes;
    Unmap(buffer);
}

void PixelReserve::Start(const std::vector<std::size_t>& sizes) {
    ReserveState& state = State();
    if (state.filler.joinable()) {
        return;
    }
    {
        std::lock_guard lock(state.mutex);
        state.filling = true;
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
        if (Fits(it->buffer, bytes) && (best == state.ready.end() || it->buffer.bytes < best->buffer.bytes)) {
            best = it;
        }
    }
    if (best == state.ready.end()) {
        return {};
    }
    const Buffer taken = best->buffer;
    if (best->kept) {
        state.keptBytes -= taken.bytes;
    }
    state.ready.erase(best);
    state.lentBytes += taken.bytes;
    return taken;
}

PixelReserve::Buffer PixelReserve::Acquire(std::size_t bytes) noexcept {
    Buffer buffer = Take(bytes);
    if (buffer.memory != nullptr || bytes == 0) {
        return buffer;
    }
    // None kept fits: an image larger than they are (a mosaic at a new scale, a band grown) would
    // be mapped beside them, and each of them, kept, would add to the resident size until an
    // image as small as it came. At 3840 x 2160 the last mosaic's 62 MiB lay kept beside the next
    // one's 65 at the peak.
    std::vector<Buffer> freed;
    {
        ReserveState& state = State();
        std::lock_guard lock(state.mutex);
        state.DropKeptBelow(RoundedSize(bytes), freed);
    }
    for (const Buffer& memory : freed) {
        Unmap(memory);
    }
    // A fresh mapping reads as zeros until written.
    buffer = Buffer{AllocateLarge(bytes), RoundedSize(bytes), true};
    if (buffer.memory != nullptr) {
        State().lentBytes += buffer.bytes;
    }
    return buffer;
}

void PixelReserve::Release(const Buffer& buffer) noexcept {
    if (buffer.memory == nullptr) {
        return;
    }
    if (buffer.bytes > kKeptBytes) {
        FreeLarge(buffer);
        return;
    }
    ReserveState& state = State();
    state.lentBytes -= buffer.bytes;
    std::vector<Buffer> freed;
    {
        std::lock_guard lock(state.mutex);
        state.Keep(Buffer{buffer.memory, buffer.bytes, false}, freed);
    }
    for (const Buffer& memory : freed) {
        Unmap(memory);
    }
}

std::size_t PixelReserve::GiveBack() noexcept {
    ReserveState& state = State();
    std::vector<Ready> freed;
    {
        std::lock_guard lock(state.mutex);
        // Start's thread may still add buffers the first frames are about to take.
        if (state.filling) {
            return 0;
        }
        freed.swap(state.ready);
        state.keptBytes = 0;
    }
    std::size_t bytes = 0;
    for (const Ready& entry : freed) {
        bytes += entry.buffer.bytes;
        Unmap(entry.buffer);
    }
    return bytes;
}

std::size_t PixelReserve::LentBytes() noexcept { return State().lentBytes.load(); }

std::size_t PixelReserve::ReadyBytes() noexcept {
    ReserveState& state = State();
    std::lock_guard lock(state.mutex);
    std::size_t bytes = 0;
    for (const Ready& entry : state.ready) {
        bytes += entry.buffer.bytes;
    }
    return bytes;
}

}  // namespace Tavrik
