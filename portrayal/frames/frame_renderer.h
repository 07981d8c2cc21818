// Drawing one frame of an attached map view on the render thread.
//
// The renderer keeps the picture on screen usable at every moment: it first moves or scales the
// old picture to the new view, then fills the view tile by tile, nearest tiles first, composing
// each finished tile into the front image under g_renderMutex so the window shows progress. The
// per-tile content is cached (the rendered-tile cache); the label layer is drawn once per full
// frame over the whole view so labels are never cut at tile edges; a redraw that concerns only
// the layers over the chart reuses the finished chart picture. Given worker threads, a frame
// draws its missing tiles side by side (tile_workers.h) and still composes and caches them in
// the same order.
//
// The passes that draw chart content and the web maps belong to higher parts of the program;
// they reach the renderer through FrameRenderHooks, installed while the render thread is paused
// or not running. Without hooks a frame draws the background, the tiles as plain and the render
// layers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/canvas/canvas_types.h"

class ViewTransform;

namespace Tavrik {

class Canvas;
class Chart;
class ChartRenderState;
class ImageCanvas;
class TileWorkers;
struct RenderTileSet;

struct FrameRenderHooks {
    // The label layer of the charts over the whole view.
    std::function<void(Chart& chart, const ViewTransform& transform, Canvas& canvas)> labelPass;
    // The chart content of one tile (column, row) of `tileSize` pixels, on a canvas of that size
    // which the pass clears with `clear` first; true when it drew anything.
    std::function<bool(const ViewTransform& transform, Canvas& canvas, std::int32_t column, std::int32_t row,
                       Rgba clear, std::int32_t tileSize)>
        tilePass;
    // Web maps: the base maps (`baseMaps`) or the overlays, asking for missing tiles when
    // `requestMissing`; whether an overlay map is shown; whether a base map still waits for tiles.
    std::function<void(Canvas& canvas, Chart& chart, const ViewTransform& transform, bool requestMissing, bool baseMaps)>
        drawWebMaps;
    std::function<bool()> hasOverlayWebMap;
    std::function<bool()> baseWebMapPending;
    // Tiles drawn side by side: `prepareSharedTiles`, on the render thread, readies what the tile
    // passes of `tiles` share so that `workers` threads can draw them beside it (and beside the
    // label pass of `besideLabelPass`, when not null), false when they must be drawn one after
    // another; a worker thread calls `enterTileWorker` with its index before its tile passes and
    // `leaveTileWorker` after them; `endSharedTiles`, on the render thread once every worker is
    // done, returns to drawing tiles alone. Without them a frame draws its tiles one after
    // another.
    std::function<bool(const ViewTransform& transform, const std::vector<std::uint64_t>& tiles, std::int32_t tileSize,
                       std::int32_t workers, const Chart* besideLabelPass)>
        prepareSharedTiles;
    std::function<void(std::int32_t index)> enterTileWorker;
    std::function<void()> leaveTileWorker;
    std::function<void()> endSharedTiles;
};

FrameRenderHooks& GetFrameRenderHooks();

// The edge of a render tile in pixels; the chart window sets 1024 through the redraw bracket.
extern std::int32_t g_tileSize;
// Tiles put into the rendered-tile cache since its last trim.
extern std::int32_t g_tilesInserted;

// Draws one frame of the state's view. True when the view needs no further work now (done,
// nothing to do, or its images cannot be made, which marks the state so the render loop waits
// before it tries again); false when the frame was dropped or is incomplete. With `workers`,
// a frame that misses several tiles draws them side by side.
bool RenderFrame(ChartRenderState& state, std::vector<std::uint64_t>& tiles, ImageCanvas& tileCanvas,
                 RenderTileSet& tileSet, TileWorkers* workers = nullptr);

// Tiles that may go into the cache between two trims: an eighth of the stored budget, at least 8.
std::int32_t TilesBetweenTrims(std::int32_t tileSize) noexcept;

}  // namespace Tavrik
