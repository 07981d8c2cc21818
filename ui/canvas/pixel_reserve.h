// Tavrik::PixelReserve: the large pixel buffers of images, touched ahead on a thread of their
// own while the program starts, and kept for reuse when an image lets one go.
//
// The first frames of a process make their images (the frame images, the tile canvas and the
// rendered-tile cache's decoded tiles, about 76 MB at 1920 x 1080) and write every byte of them. On a virtual machine the first
// write to fresh memory costs far more than the drawing itself (about 50 ms of that frame, even
// on 2 MiB pages). The program starts the reserve before it builds its window; the buffers are
// then written while the window is built, and images of a fitting size take them ready. Later
// images cost the same for each buffer they get fresh: the web map's mosaics, made for each step
// of a pan at sizes that differ a little, would write tens of megabytes of new memory each. A
// buffer an image lets go is therefore kept, up to kKeptBytes in all, and handed to the next
// image of a fitting size.
//
// The reserve is process-wide: Start and Stop on the main thread, Take, Release and Warm from any
// thread. Buffers handed out belong to the image that took them and go back with Release (or
// std::free); buffers never taken are freed by Stop.
#pragma once

#include <cstddef>
#include <vector>

namespace Tavrik {

class PixelReserve {
public:
    PixelReserve() = delete;

    // A buffer of the reserve: its memory, its size in bytes and whether it is all zero.
    struct Buffer {
        void* memory = nullptr;
        std::size_t bytes = 0;
        bool zeroed = false;
    };

    // Starts a thread that allocates a zeroed, 2 MiB-aligned buffer of each of `sizes` bytes
    // (rounded up to 2 MiB), in that order; nothing when a reserve is already held.
    static void Start(const std::vector<std::size_t>& sizes);
    // Waits for the thread and frees the buffers not taken.
    static void Stop() noexcept;
    // A ready buffer of at least `bytes`, and less than twice as large, so a small image never
    // holds a window-sized buffer; the smallest such, or none (null memory). The caller owns it.
    static Buffer Take(std::size_t bytes) noexcept;
    // Takes back a buffer an image no longer needs, its pixels as they are: kept for a later Take
    // while the buffers kept this way stay within kKeptBytes (those kept longest make room),
    // else freed.
    static void Release(const Buffer& buffer) noexcept;
    // Writes ahead, on a thread of its own, a buffer for each of `sizes` (of a huge page or more)
    // that no buffer ready would serve, as many as the bound on kept buffers allows; they are
    // kept as released ones are. For images a user's next steps will make, such as the web
    // map's mosaics of a pan. Nothing while an earlier warm-up still writes.
    static void Warm(const std::vector<std::size_t>& sizes) noexcept;
    // Bytes ready to be taken: written ahead, or kept.
    static std::size_t ReadyBytes() noexcept;
    // The size a buffer of `bytes` is rounded up to.
    static std::size_t RoundedSize(std::size_t bytes) noexcept;
    // A new buffer of `bytes` rounded up to 2 MiB, 2 MiB-aligned and offered to the kernel's
    // transparent huge pages, which then maps it 2 MiB at a time; not written. Null when none can
    // be had. Released with std::free, or Release.
    static void* AllocateLarge(std::size_t bytes) noexcept;

    // A huge page: buffers of this size or more are worth taking from the reserve.
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
    // The most bytes of released and warmed buffers kept: the images of a pan's web-map mosaics
    // at 1920 x 1080 (a composed mosaic and two scaled ones, 60 to 100 MiB).
    static constexpr std::size_t kKeptBytes = std::size_t{128} << 20;
};

}  // namespace Tavrik
