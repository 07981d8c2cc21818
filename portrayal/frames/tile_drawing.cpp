// One render tile drawn and cached.
#include "portrayal/frames/tile_drawing.h"

#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

bool DrawRenderTile(const FrameRenderHooks& hooks, const ViewTransform& snapshot, std::uint64_t tile,
                    std::int32_t tileSize, ImageCanvas& target) {
    // A tile canvas whose pixels the cache exchanged keeps the opacity of the tile it received;
    // a tile with gaps drawn over it must not be composed as opaque rows.
    target.GetImage().SetOpaque(false);
    Canvas& canvas = target.GetCanvas();
    canvas.BeginDraw();
    const bool drawn = hooks.tilePass &&
                       hooks.tilePass(snapshot, canvas, TileColumn(tile), TileRow(tile), Rgba{0, 0, 0, 0}, tileSize);
    canvas.EndDraw();
    return drawn;
}

void StoreRenderTile(RenderTileCache& cache, std::uint64_t groupKey, std::uint64_t tile, bool drawn, Image& image,
                     std::int32_t tileSize, bool hold) {
    RenderTileCache::Group* group = cache.GetGroup(groupKey, true);
    if (drawn) {
        ImageLock pixels;
        if (!(hold && cache.Hold(group, tile, image)) && pixels.Lock(&image) &&
            pixels.Stride() == static_cast<std::uint32_t>(tileSize) * 4) {
            cache.Insert(group, tile, pixels.Data());
        }
    } else {
        cache.AddPlain(group, tile);
    }
    ++g_tilesInserted;
}

}  // namespace Tavrik
