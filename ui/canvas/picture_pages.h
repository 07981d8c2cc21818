// Tavrik::PicturePages: the pixels of pictures decoded from files (a web map's tiles, 256 KiB
// each), mapped from the system apart from the heap.
//
// A mosaic at 3840 x 2160 decodes some 600 tiles, a few rows of them alive at a time while strips
// of it are composed, and the map keeps the latest ones. From the heap, each tile freed left its
// block among small blocks still in use in one of the threads' arenas, where the allocator keeps
// it: over a tour of 50 cells some 130 MiB of free heap stayed resident. Pages mapped for each
// picture go back to the system when it goes. Mapping them anew costs a fault per page at the
// first write, so the pages of pictures let go are kept, up to kKeptBytes, for the next pictures
// of the same size: a mosaic's strips let go of tiles as fast as they decode new ones.
//
// Process-wide; Take, Give and GiveBack from any thread.
#pragma once

#include <cstddef>

namespace Tavrik {

class PicturePages {
public:
    PicturePages() = delete;

    // Pages of at least `bytes`, to be written whole: kept ones of that size, else new ones; null
    // when none can be had. Given back with Give.
    static void* Take(std::size_t bytes) noexcept;
    // Takes back the pages Take gave for `bytes`: kept while those kept stay within kKeptBytes,
    // else returned to the system.
    static void Give(void* pages, std::size_t bytes) noexcept;
    // Returns the kept pages to the system (a view at rest needs none), and their bytes.
    static std::size_t GiveBack() noexcept;
    // Bytes of the pages handed out and not given back yet.
    static std::size_t LentBytes() noexcept;

    // The most bytes of pages kept: 32 tiles, as many as four threads composing a mosaic's strips
    // let go between the decodes of one row of tiles.
    static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;
};

}  // namespace Tavrik
