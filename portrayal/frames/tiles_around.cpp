// Drawing the tiles around a view at rest (see tiles_around.h).
#include "portrayal/frames/tiles_around.h"

#include <functional>
#include <vector>

#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/frames/tile_drawing.h"
#include "portrayal/frames/tile_workers.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {
namespace {

// Fills the tile cache around a resting view and reports whether it got to the end.
// DrawTilesAround lists the tiles of the view widened by a margin, keeps those the cache has no
// entry for, and draws them through DrawSideBySide or, when that declines, one after another on
// the caller's canvas. Both ways store through the same callback and check for an abort first, so
// a tile cut short is not cached. Tiles stored before an abort are not undone.
bool Aborted() noexcept { return RenderThread::AbortRequested(); }

::PixelRect ViewRect(const ViewTransform& view, std::int32_t margin) {
    // A view of 1000 x 800 pixels at 5000, 3000 with a margin of 512 gives 4488, 2488 to 6512,
    // 4312.
    return ::PixelRect{view.left - margin, view.top - margin, view.left + view.width + margin,
                       view.top + view.height + margin};
}

// Draws `tiles` side by side on the workers and this thread, storing each as it is taken; false
// when the passes must draw them one after another.
bool DrawSideBySide(const FrameRenderHooks& hooks, const ViewTransform& view, const std::vector<std::uint64_t>& tiles,
                    std::int32_t tileSize, ImageCanvas& tileCanvas, TileWorkers& workers,
                    const std::function<void(std::uint64_t, ImageCanvas&, bool)>& store) {
    const std::int32_t count = workers.WorkersFor(tiles.size());
    if (count == 0 || !hooks.prepareSharedTiles || !hooks.enterTileWorker || !hooks.leaveTileWorker ||
        !hooks.endSharedTiles) {
        return false;
    }
    if (!hooks.prepareSharedTiles(view, tiles, tileSize, count, nullptr)) {
        // endSharedTiles follows a refused prepare as well as a finished run; false then sends the
        // caller to its one-by-one loop.
        hooks.endSharedTiles();
        return false;
    }
    TileWorkers::Run run;
    run.enter = hooks.enterTileWorker;
    run.leave = hooks.leaveTileWorker;
    run.draw = [&](std::int32_t index, ImageCanvas& canvas) {
        return DrawRenderTile(hooks, view, tiles[static_cast<std::size_t>(index)], tileSize, canvas);
    };
    run.take = [&](std::int32_t index, ImageCanvas& canvas, bool drawn) {
        if (!Aborted()) {
            store(tiles[static_cast<std::size_t>(index)], canvas, drawn);
        }
    };
    run.stop = Aborted;
    workers.Draw(static_cast<std::int32_t>(tiles.size()), count, tileSize, tileCanvas, run);
    hooks.endSharedTiles();
    // True even after an abort: the tiles were dealt with here, and the caller's own last check
    // reports the abort.
    return true;
}

}  // namespace

bool DrawTilesAround(const ChartRenderState& state, ImageCanvas& tileCanvas, TileWorkers* workers) {
    const FrameRenderHooks& hooks = GetFrameRenderHooks();
    RenderTileCache* cache = g_renderTileCache;
    const std::int32_t tileSize = g_tileSize;
    const ViewTransform& view = state.snapshot;
    if (cache == nullptr || !cache->IsConfigured() || cache->TileSize() != tileSize || !hooks.tilePass ||
        !tileCanvas.IsValid() || tileCanvas.Width() != tileSize || view.width <= 0 || view.height <= 0) {
        // Nothing can be drawn in this state, which counts as done; false would mean abandoned
        // work.
        return true;
    }
    // The pan's frames decode the tiles drawn here, into images made now rather than by them.
    cache->MakeDecodedImages();
    RenderTileSet around;
    CollectRenderTiles(around, ViewRect(view, kTilesAround * tileSize), view, tileSize);
    const RenderTileCache::Group* group = cache->GetGroup(around.groupKey, false);
    std::vector<std::uint64_t> missing;
    for (const std::uint64_t tile : around.tiles) {
        // Without a group nothing is cached for this view yet, so every tile counts as missing.
        if (group == nullptr || group->Find(tile, nullptr, nullptr) == kTileAbsent) {
            missing.push_back(tile);
        }
    }
    if (missing.empty()) {
        return true;
    }
    const auto store = [&](std::uint64_t tile, ImageCanvas& canvas, bool drawn) {
        StoreRenderTile(*cache, around.groupKey, tile, drawn, canvas.GetImage(), tileSize, false);
    };
    if (workers == nullptr || !DrawSideBySide(hooks, view, missing, tileSize, tileCanvas, *workers, store)) {
        for (const std::uint64_t tile : missing) {
            const bool drawn = DrawRenderTile(hooks, view, tile, tileSize, tileCanvas);
            // Checked after the draw, because the abort may have come during it and left the tile
            // incomplete.
            if (Aborted()) {
                break;
            }
            store(tile, tileCanvas, drawn);
        }
    }
    // StoreRenderTile raises this count on each call. The trim is given only the tiles under the
    // view itself, margin 0, not the ring just drawn.
    if (g_tilesInserted > TilesBetweenTrims(tileSize)) {
        RenderTileSet shown;
        CollectRenderTiles(shown, ViewRect(view, 0), view, tileSize);
        cache->Trim(shown.groupKey, shown.tiles);
        g_tilesInserted = 0;
    }
    return !Aborted();
}

}  // namespace Tavrik
