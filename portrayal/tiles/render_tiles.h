// The fixed grid of render tiles over the world at one zoom level, and the list of tiles that
// cover a view, nearest to its centre first.
//
// Tiles are squares of T pixels in world pixels (Web-Mercator metres times the resolution),
// anchored at the world point (0, 0): column x covers world-pixel x from x·T to (x + 1)·T, row y
// covers world-pixel y from (y − 1)·T to y·T, rows growing upwards as the world does. The same
// tile at the same zoom therefore shows the same ground whatever the pan, which is what lets the
// rendered-tile cache serve a pan back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/view_transform.h"

namespace Tavrik {

// A tile id: the column in the low 32 bits, the row in the high 32 bits.
constexpr std::uint64_t TileId(std::int32_t column, std::int32_t row) noexcept {
    return static_cast<std::uint32_t>(column) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32;
}
constexpr std::int32_t TileColumn(std::uint64_t id) noexcept { return static_cast<std::int32_t>(id & 0xFFFFFFFFu); }
constexpr std::int32_t TileRow(std::uint64_t id) noexcept { return static_cast<std::int32_t>(id >> 32); }

// The tile holding a world point and the point's pixel offset from the tile's top-left corner,
// both offsets within 0 .. T − 1.
struct TilePosition {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
};

TilePosition TileOf(const ViewTransform& transform, double x, double y, std::int32_t tileSize) noexcept;

// The tiles of one frame; one set per render thread, reused every frame.
struct RenderTileSet {
    // High 32 bits the world's width in pixels (the zoom level), low 32 bits 0: the rendered-tile
    // cache keeps one group per key.
    std::uint64_t groupKey = 0;
    std::int32_t centreColumn = 0;
    std::int32_t centreRow = 0;
    // Screen position of the centre tile's top-left corner.
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::vector<std::uint64_t> tiles;

    // Screen position of a tile's top-left corner.
    Tavrik::IntPoint TopLeft(std::uint64_t id, std::int32_t tileSize) const noexcept;
};

// Fills the set with the tiles covering `screen` (left, top, right, bottom; cut to the world's
// image) for the transform, ordered by distance from the centre tile, then column ascending,
// then row descending. A screen rectangle that shows no world leaves the list empty and the key
// and centre as they were.
void CollectRenderTiles(RenderTileSet& set, const ::PixelRect& screen, const ViewTransform& transform,
                        std::int32_t tileSize);

}  // namespace Tavrik
