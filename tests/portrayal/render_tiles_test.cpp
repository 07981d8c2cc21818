// The render tile grid: tile lookup at tile edges and the ordered tile list of a view.
#include "portrayal/tiles/render_tiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Tavrik {
namespace {

using Tiles = std::vector<std::pair<std::int32_t, std::int32_t>>;

Tiles ColumnsAndRows(const RenderTileSet& set) {
    Tiles tiles;
    for (std::uint64_t id : set.tiles) {
        tiles.emplace_back(TileColumn(id), TileRow(id));
    }
    return tiles;
}

// A view of the given size whose world point (0, 0) lies at screen (x0, y0), at a resolution
// where the world is `worldPixels` wide.
ViewTransform ViewAt(std::int32_t width, std::int32_t height, double x0, double y0, double worldPixels = 1 << 20) {
    ViewTransform view;
    view.width = width;
    view.height = height;
    view.resolution = worldPixels / ViewTransform::kWorldWidth;
    view.originX = x0;
    view.originY = y0;
    view.KeepWorldInView();
    return view;
}

TEST(RenderTiles, FullHdViewCentredOnTheWorldOrigin) {
    const ViewTransform view = ViewAt(1920, 1080, 960, 540);
    RenderTileSet set;
    CollectRenderTiles(set, ::PixelRect{0, 0, 1920, 1080}, view, 1024);
    EXPECT_EQ(ColumnsAndRows(set), (Tiles{{0, 0}, {-1, 0}, {0, 1}, {-1, 1}}));
    EXPECT_EQ(set.centreColumn, 0);
    EXPECT_EQ(set.centreRow, 0);
    EXPECT_EQ(set.centreX, 960);
    EXPECT_EQ(set.centreY, 540);
    EXPECT_EQ(set.groupKey, std::uint64_t{1 << 20} << 32);
    EXPECT_EQ(set.TopLeft(TileId(-1, 1), 1024), (IntPoint{-64, -484}));
}

TEST(RenderTiles, EdgesOnTileEdgesAddNoTileBeyond) {
    // The view spans world pixels 0 .. 2048 across and 0 .. -1024 down: exactly two by one tiles,
    // the centre (1024, 512) lying on the left edge of column 1.
    const ViewTransform view = ViewAt(2048, 1024, 0, 0);
    RenderTileSet set;
    CollectRenderTiles(set, ::PixelRect{0, 0, 2048, 1024}, view, 1024);
    EXPECT_EQ(ColumnsAndRows(set), (Tiles{{1, 0}, {0, 0}}));
}

TEST(RenderTiles, TileOfAPointOnTileEdges) {
    // One pixel per metre, so that world pixels are exact.
    const ViewTransform view = ViewAt(100, 100, 0, 0, ViewTransform::kWorldWidth);
    const double metresPerPixel = 1.0;
    struct Case {
        double worldPixelX, worldPixelY;
        TilePosition expected;
    };
    const Case cases[] = {
        {1024, -1024, {1, -1, 0, 0}},  // on a left edge and a top edge
        {1023.6, 0, {1, 0, 0, 0}},     // rounds onto the next tile's edge
        {-1, 1, {-1, 1, 1023, 1023}},
        {10.2, -5.7, {0, 0, 10, 6}},
    };
    for (const Case& c : cases) {
        const TilePosition tile = TileOf(view, c.worldPixelX * metresPerPixel, c.worldPixelY * metresPerPixel, 1024);
        EXPECT_EQ(tile.column, c.expected.column) << c.worldPixelX << "," << c.worldPixelY;
        EXPECT_EQ(tile.row, c.expected.row) << c.worldPixelX << "," << c.worldPixelY;
        EXPECT_EQ(tile.offsetX, c.expected.offsetX) << c.worldPixelX << "," << c.worldPixelY;
        EXPECT_EQ(tile.offsetY, c.expected.offsetY) << c.worldPixelX << "," << c.worldPixelY;
    }
}

TEST(RenderTiles, ViewWithoutWorldLeavesTheListEmptyAndTheKey) {
    RenderTileSet set;
    set.groupKey = 77;
    set.centreX = 5;
    // A world of 64 pixels drawn far left of the view's rectangle.
    ViewTransform view = ViewAt(800, 600, 400, 300, 64);
    CollectRenderTiles(set, ::PixelRect{2000, 0, 2400, 600}, view, 256);
    EXPECT_TRUE(set.tiles.empty());
    EXPECT_EQ(set.groupKey, 77u);
    EXPECT_EQ(set.centreX, 5);
}

TEST(RenderTiles, PanningByWholeTilesKeepsTheIdsOfTheGround) {
    RenderTileSet before;
    CollectRenderTiles(before, ::PixelRect{0, 0, 1000, 700}, ViewAt(1000, 700, 300, 200), 256);
    RenderTileSet after;
    CollectRenderTiles(after, ::PixelRect{0, 0, 1000, 700}, ViewAt(1000, 700, 300 + 512, 200 - 256), 256);
    EXPECT_EQ(before.groupKey, after.groupKey);
    for (std::uint64_t id : before.tiles) {
        // The same tile now lies two tiles right and one up on the screen.
        const IntPoint was = before.TopLeft(id, 256);
        const IntPoint is = after.TopLeft(id, 256);
        EXPECT_EQ(is.x - was.x, 512);
        EXPECT_EQ(is.y - was.y, -256);
    }
}

}  // namespace
}  // namespace Tavrik
