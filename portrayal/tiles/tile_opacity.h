// Which parts of a rendered tile are opaque, so that a frame can tell whether its tiles hide what
// would be drawn under them. The tile is cut into a grid of 16 x 16 blocks, one bit each for the
// blocks without a translucent pixel: tiles at the edge of a chart's coverage are opaque in the
// blocks inside it, and a view that sees only those blocks needs nothing beneath.
#pragma once

#include <array>
#include <cstdint>

#include "core/int_geometry.h"

namespace Tavrik {

class Image;

struct TileOpacity {
    static constexpr std::int32_t kBlocksPerSide = 16;

    // Reads every pixel of `image` (premultiplied ARGB32) once, records whether all of it is
    // opaque as Image::ScanOpaque does, and returns its opaque blocks. None for an image without
    // pixels.
    static TileOpacity Scan(Image& image);

    // Whether every block that `part` (tile pixels, right and bottom exclusive) touches is
    // opaque; false for an empty part or one outside the tile.
    bool Covers(const IntRect& part) const noexcept;

    // Bit (row × kBlocksPerSide + column) of each opaque block.
    std::array<std::uint64_t, kBlocksPerSide * kBlocksPerSide / 64> blocks{};
    // Pixels on a block's side (the last row and column of blocks may hold fewer) and on the
    // tile's; 0 before a scan.
    std::int32_t blockSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace Tavrik
