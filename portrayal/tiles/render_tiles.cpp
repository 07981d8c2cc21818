// Tile lookup and the ordered tile list of a view.
#include "portrayal/tiles/render_tiles.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "portrayal/draw_lists/pixel_math.h"

namespace Tavrik {
namespace {

// Maps world positions to square tiles of a view and lists the tiles that cover its visible part.
// Columns grow rightwards and rows upwards, while screen y grows downwards, so row arithmetic runs
// opposite to pixel arithmetic throughout. CollectRenderTiles turns screen corners into tiles
// through TileAtScreen and TileOf, and records the centre tile with its screen position. TopLeft
// places tiles relative to that centre, so it needs a set that has been collected with the same
// tile size.
std::int32_t FloorInt32(double v) noexcept { return SaturateInt32(static_cast<std::int64_t>(std::clamp(std::floor(v), -4e18, 4e18))); }
std::int32_t CeilInt32(double v) noexcept { return SaturateInt32(static_cast<std::int64_t>(std::clamp(std::ceil(v), -4e18, 4e18))); }

TilePosition TileAtScreen(const ViewTransform& transform, double sx, double sy, std::int32_t tileSize) noexcept {
    double x = 0;
    double y = 0;
    transform.ScreenToWorld(sx, sy, x, y);
    return TileOf(transform, x, y, tileSize);
}

}  // namespace

// A tile's row number marks its top edge, hence the ceiling for rows, and offsetY counts down from
// that edge.
TilePosition TileOf(const ViewTransform& transform, double x, double y, std::int32_t tileSize) noexcept {
    const double t = tileSize;
    const double px = transform.resolution * x;
    const double py = transform.resolution * y;
    TilePosition tile;
    tile.column = FloorInt32(px / t);
    tile.row = CeilInt32(py / t);
    std::int32_t offsetX = RoundHalfAway(px - static_cast<double>(tile.column) * t);
    // Rounding can push the offset onto the next tile: with 256-pixel tiles, px 511.7 gives column
    // 1 and offset 255.7, which rounds to 256 and becomes column 2, offset 0.
    if (offsetX >= tileSize) {
        offsetX = 0;
        ++tile.column;
    }
    std::int32_t offsetY = RoundHalfAway(static_cast<double>(tile.row) * t - py);
    if (offsetY >= tileSize) {
        offsetY = 0;
        --tile.row;
    }
    tile.offsetX = static_cast<std::int16_t>(std::clamp(offsetX, 0, tileSize - 1));
    tile.offsetY = static_cast<std::int16_t>(std::clamp(offsetY, 0, tileSize - 1));
    return tile;
}

Tavrik::IntPoint RenderTileSet::TopLeft(std::uint64_t id, std::int32_t tileSize) const noexcept {
    // Widened before subtracting, so that distant tiles saturate in the result instead of
    // overflowing.
    const std::int64_t dx = static_cast<std::int64_t>(TileColumn(id)) - centreColumn;
    const std::int64_t dy = static_cast<std::int64_t>(TileRow(id)) - centreRow;
    return {SaturateInt32(centreX + dx * tileSize), SaturateInt32(centreY - dy * tileSize)};
}

void CollectRenderTiles(RenderTileSet& set, const ::PixelRect& screen, const ViewTransform& transform,
                        std::int32_t tileSize) {
    set.tiles.clear();
    if (tileSize < 1) {
        return;
    }
    const WorldRect world{-ViewTransform::kWorldHalfSize, -ViewTransform::kWorldHalfSize, ViewTransform::kWorldHalfSize,
                          ViewTransform::kWorldHalfSize};
    const ScreenRect image = transform.WorldRectToScreen(world);
    const std::int32_t left = FloorInt32(std::max<double>(screen.left, image.left));
    const std::int32_t top = FloorInt32(std::max<double>(screen.top, image.top));
    const std::int32_t right = CeilInt32(std::min<double>(screen.right, image.right));
    const std::int32_t bottom = CeilInt32(std::min<double>(screen.bottom, image.bottom));
    // Nothing of the world is on screen; the list stays empty and the centre and group key keep
    // their former values.
    if (left >= right || top >= bottom) {
        return;
    }
    const TilePosition first = TileAtScreen(transform, left, top, tileSize);
    const TilePosition last = TileAtScreen(transform, right, bottom, tileSize);
    // The right and bottom edges are exclusive: a corner at offset 0 only touches its tile, so the
    // previous column, or the row above, is the last one needed.
    const std::int32_t lastColumn = last.offsetX == 0 ? last.column - 1 : last.column;
    const std::int32_t bottomRow = last.offsetY == 0 ? last.row + 1 : last.row;
    const std::int32_t cx = static_cast<std::int32_t>((static_cast<std::int64_t>(left) + right) / 2);
    const std::int32_t cy = static_cast<std::int32_t>((static_cast<std::int64_t>(top) + bottom) / 2);
    const TilePosition centre = TileAtScreen(transform, cx, cy, tileSize);
    set.centreColumn = centre.column;
    set.centreRow = centre.row;
    set.centreX = cx - centre.offsetX;
    set.centreY = cy - centre.offsetY;

    for (std::int64_t column = first.column; column <= lastColumn; ++column) {
        for (std::int64_t row = first.row; row >= bottomRow; --row) {
            set.tiles.push_back(TileId(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)));
        }
    }
    const auto distance = [&](std::uint64_t id) {
        const std::int64_t dx = static_cast<std::int64_t>(TileColumn(id)) - centre.column;
        const std::int64_t dy = static_cast<std::int64_t>(TileRow(id)) - centre.row;
        return dx * dx + dy * dy;
    };
    // Nearest to the centre tile first; ties go to the left column, then the upper row, which
    // makes the order the same on each call.
    std::sort(set.tiles.begin(), set.tiles.end(), [&](std::uint64_t a, std::uint64_t b) {
        const std::int64_t da = distance(a);
        const std::int64_t db = distance(b);
        if (da != db) {
            return da < db;
        }
        if (TileColumn(a) != TileColumn(b)) {
            return TileColumn(a) < TileColumn(b);
        }
        return TileRow(a) > TileRow(b);
    });
    set.groupKey = static_cast<std::uint64_t>(transform.WorldWidthPixels()) << 32;
}

}  // namespace Tavrik
