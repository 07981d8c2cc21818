// The opaque blocks of a rendered tile.
#include "portrayal/tiles/tile_opacity.h"

#include <algorithm>

#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Reduces a tile's pixels to one bit per block and answers from those bits whether a rectangle is
// fully opaque. Scan walks the pixels in memory order, keeping one running AND per block column,
// and turns these into bits whenever a row of blocks ends. Covers then reads only the bits and the
// sizes Scan stored, so its answer holds for the pixels as they were at the scan.
constexpr std::uint32_t kAlpha = 0xFF000000u;

// Index 70, for example, is bit 6 of word 1.
bool BitSet(const TileOpacity& opacity, std::int32_t index) {
    return (opacity.blocks[static_cast<std::size_t>(index / 64)] >> (index % 64) & 1u) != 0;
}

}  // namespace

TileOpacity TileOpacity::Scan(Image& image) {
    TileOpacity opacity;
    ImageLock lock;
    if (!lock.Lock(&image) || image.Width() <= 0 || image.Height() <= 0) {
        image.SetOpaque(false);
        return opacity;
    }
    opacity.width = image.Width();
    opacity.height = image.Height();
    // Rounded up so that 16 blocks reach across the longer side: 1024 pixels give blocks of 64,
    // and 1000 give 63 with a narrower last block. The shorter side may use fewer than 16 blocks,
    // and the bits of the unused ones stay 0.
    opacity.blockSize = (std::max(opacity.width, opacity.height) + kBlocksPerSide - 1) / kBlocksPerSide;
    const std::int32_t columns = (opacity.width + opacity.blockSize - 1) / opacity.blockSize;
    // Alpha is the high byte of each premultiplied ARGB32 word: AND-ing a block's words leaves
    // 0xFF there only when every pixel has it.
    std::array<std::uint32_t, kBlocksPerSide> rowOfBlocks{};
    bool allOpaque = true;
    for (std::int32_t y = 0; y < opacity.height; ++y) {
        if (y % opacity.blockSize == 0) {
            rowOfBlocks.fill(kAlpha);
        }
        const auto* row = reinterpret_cast<const std::uint32_t*>(lock.Data() + static_cast<std::size_t>(y) * lock.Stride());
        for (std::int32_t column = 0; column < columns; ++column) {
            const std::int32_t end = std::min(opacity.width, (column + 1) * opacity.blockSize);
            std::uint32_t all = kAlpha;
            for (std::int32_t x = column * opacity.blockSize; x < end; ++x) {
                all &= row[x];
            }
            rowOfBlocks[static_cast<std::size_t>(column)] &= all;
        }
        // The second test closes a last row of blocks that the tile's height cuts short.
        if ((y + 1) % opacity.blockSize == 0 || y + 1 == opacity.height) {
            const std::int32_t blockRow = y / opacity.blockSize;
            for (std::int32_t column = 0; column < columns; ++column) {
                if ((rowOfBlocks[static_cast<std::size_t>(column)] & kAlpha) == kAlpha) {
                    const std::int32_t index = blockRow * kBlocksPerSide + column;
                    opacity.blocks[static_cast<std::size_t>(index / 64)] |= std::uint64_t{1} << (index % 64);
                } else {
                    allOpaque = false;
                }
            }
        }
    }
    image.SetOpaque(allOpaque);
    return opacity;
}

bool TileOpacity::Covers(const IntRect& part) const noexcept {
    if (blockSize <= 0 || part.minX >= part.maxX || part.minY >= part.maxY || part.minX < 0 || part.minY < 0 ||
        part.maxX > width || part.maxY > height) {
        return false;
    }
    // The far edges are exclusive, hence the −1: with blocks of 64, a part from 0 to 64 touches
    // block 0 only, and one to 65 also touches block 1.
    for (std::int32_t row = part.minY / blockSize; row <= (part.maxY - 1) / blockSize; ++row) {
        for (std::int32_t column = part.minX / blockSize; column <= (part.maxX - 1) / blockSize; ++column) {
            if (!BitSet(*this, row * kBlocksPerSide + column)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace Tavrik
