// Tavrik::PixelReserve: the large pixel buffers of images, touched ahead on a thread of their
// own while the program starts, and kept for reuse when an image lets one go.
//
// The first frames of a process make their images (the frame images, the tile canvases of the
// render thread and of the threads beside it, and the rendered-tile cache's decoded tiles, about
// 104 MB at 1920 x 1080 on 8 processors) and write every byte of them. On a virtual machine the first
// write to fresh memory costs far more than the drawing itself (about 50 ms of that frame, even
// on 2 MiB pages). The program starts the reserve before it builds its window; the buffers are
// then written while the window is built, and images of a fitting size take them ready. Later
// images cost the same for each buffer they get fresh: the web map's mosaics, made for each step
// of a pan at sizes that differ a little, would write tens of megabytes of new memory each. A
// buffer an image lets go is therefore kept, up to kKeptBytes in all, and handed to the next
// image of a fitting size.
//
// The buffers are mapped from the system, not carved from the heap: a buffer freed goes back to
// the system at once, where a heap keeps what it frees (and, with blocks up to 32 MiB served from
// the heap, one thread's arena could hold a mosaic's worth of freed pixels for the life of the
// program). What the reserve keeps is bounded by kKeptBytes while images come and go, and a view
// at rest gives back every buffer ready (GiveBack): those written for the first frames that no
// image took (on a screen larger than 1920 x 1080 the frames' own buffers, for one), and those
// kept, the spare mosaic's among them, whose first use after a rest is on a worker beside the
// frames.
//
// The reserve is process-wide: Start and Stop on the main thread, Take, Acquire, Release and
// GiveBack from any thread. Buffers handed out belong to the image that took them and go back with
// Release (or FreeLarge); buffers never taken are freed by Stop, or GiveBack.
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
    // A ready buffer as Take gives it, else a new one (AllocateLarge, not written, and all zero as
    // a fresh mapping is), the kept buffers smaller than it given back first; null memory when
    // none can be had. The caller owns it and gives it back with Release.
    static Buffer Acquire(std::size_t bytes) noexcept;
    // Takes back a buffer an image no longer needs, its pixels as they are: kept for a later Take
    // while the buffers kept this way stay within kKeptBytes (those kept longest make room),
    // else freed.
    static void Release(const Buffer& buffer) noexcept;
    // Frees every ready buffer and returns their bytes: once a view rests, the first frames are
    // drawn and what they did not take of Start's buffers serves nothing, and the buffers kept
    // would serve the next pan's mosaics, made on a worker, which write fresh ones instead.
    static std::size_t GiveBack() noexcept;
    // Bytes ready to be taken: written ahead, or kept.
    static std::size_t ReadyBytes() noexcept;
    // Bytes of the buffers handed out (Take, Acquire) and not given back yet: the large images'.
    static std::size_t LentBytes() noexcept;
    // The size a buffer of `bytes` is rounded up to.
    static std::size_t RoundedSize(std::size_t bytes) noexcept;
    // A new buffer of `bytes` rounded up to 2 MiB, 2 MiB-aligned, mapped from the system apart
    // from the heap and offered to the kernel's transparent huge pages, which then maps it 2 MiB
    // at a time; not written. Null when none can be had. Released with FreeLarge, or Release.
    static void* AllocateLarge(std::size_t bytes) noexcept;
    // Gives a buffer handed out (Take, Acquire) back to the system instead of keeping it.
    static void FreeLarge(const Buffer& buffer) noexcept;

    // A huge page: buffers of this size or more are worth taking from the reserve.
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
    // The most bytes of released buffers kept: the largest image of a pan at 1920 x 1080 (a
    // web-map mosaic's scaled copy with its rings, some 30 MiB) with room for the frame-sized ones
    // that come and go. Twice this, as it was, kept the images of three mosaics ready for every
    // pan: 64 MiB more for every view at rest, while the mosaics are made on a worker beside the
    // frames, whose first writes they do not delay.
    static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
};

}  // namespace Tavrik
