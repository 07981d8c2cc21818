// Drawing one render tile and putting it into the rendered-tile cache: the steps a frame's
// missing tiles and the tiles drawn around a view at rest share.
#pragma once

#include <cstdint>

class ViewTransform;

namespace Tavrik {

class Image;
class ImageCanvas;
class RenderTileCache;
struct FrameRenderHooks;

// The tile pass of `tile` of the view `snapshot` on `target` (a canvas of `tileSize` pixels),
// cleared first; true when it drew anything.
bool DrawRenderTile(const FrameRenderHooks& hooks, const ViewTransform& snapshot, std::uint64_t tile,
                    std::int32_t tileSize, ImageCanvas& target);

// Puts a tile just drawn into the cache group `groupKey`: its pixels when `drawn`, else a plain
// entry, and counts it towards the next trim. With `hold`, the pixels are kept decoded and coded
// after the frame (RenderTileCache::Hold), and `image` may come back with other pixels; without,
// they are coded at once and `image` keeps no useful pixels either way.
void StoreRenderTile(RenderTileCache& cache, std::uint64_t groupKey, std::uint64_t tile, bool drawn, Image& image,
                     std::int32_t tileSize, bool hold);

}  // namespace Tavrik
