// Tavrik::PixelReserve: the pixel buffers of a new window's first images, touched ahead on a
// thread of their own while the program starts.
//
// The first frames of a process make their images (the frame images, the tile canvas and the
// rendered-tile cache's decoded tiles, about 76 MB at 1920 x 1080) and write every byte of them. On a virtual machine the first
// write to fresh memory costs far more than the drawing itself (about 50 ms of that frame, even
// on 2 MiB pages). The program starts the reserve before it builds its window; the buffers are
// then written while the window is built, and images of a fitting size take them ready.
//
// The reserve is process-wide: Start and Stop on the main thread, Take from any thread. Buffers
// handed out belong to the image that took them and are released with std::free; buffers never
// taken are freed by Stop.
#pragma once

#include <cstddef>
#include <vector>

namespace Tavrik {

class PixelReserve {
public:
    PixelReserve() = delete;

    // Starts a thread that allocates a zeroed, 2 MiB-aligned buffer of each of `sizes` bytes
    // (rounded up to 2 MiB), in that order; nothing when a reserve is already held.
    static void Start(const std::vector<std::size_t>& sizes);
    // Waits for the thread and frees the buffers not taken.
    static void Stop() noexcept;
    // A ready buffer of at least `bytes`, all zero, and less than twice as large, so a small
    // image never holds a window-sized buffer; the smallest such, or null. The caller owns it.
    static void* Take(std::size_t bytes) noexcept;
    // Bytes written and waiting to be taken.
    static std::size_t ReadyBytes() noexcept;
    // The size a buffer of `bytes` is rounded up to.
    static std::size_t RoundedSize(std::size_t bytes) noexcept;
    // A new buffer of `bytes` rounded up to 2 MiB, 2 MiB-aligned and offered to the kernel's
    // transparent huge pages, which then maps it 2 MiB at a time; not written. Null when none can
    // be had. Released with std::free.
    static void* AllocateLarge(std::size_t bytes) noexcept;

    // A huge page: buffers of this size or more are worth taking from the reserve.
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
};

}  // namespace Tavrik
