// The tiles around a view at rest, drawn into the rendered-tile cache before a pan needs them.
//
// A pan's frame that reaches a new column or row of tiles must otherwise draw them all before it
// is shown, its slowest tile setting the frame's time (some 20 to 35 ms at 1024 pixels). Once a
// view's frame is complete and no view waits to be drawn, the render thread therefore draws the
// tiles within kTilesAround tiles of the view that the cache lacks, nearest the view first, on
// its tile workers as a frame draws its missing tiles. A pan of up to that many tiles' width then
// finds every tile it shows drawn. The tiles are coded into the cache at once, so the tiles the
// view shows keep their decoded images. A view change abandons the work as it abandons a frame;
// the next rest goes on from the tiles already cached. The images the cache keeps tiles decoded in
// are all made first, so that the frames that decode these tiles write no fresh memory.
#pragma once

#include <cstdint>

namespace Tavrik {

class ChartRenderState;
class ImageCanvas;
class TileWorkers;

// How far around the view tiles are drawn ahead: two tiles, more than a screen's width at 1024
// pixels.
inline constexpr std::int32_t kTilesAround = 2;

// Draws the missing tiles around the view of `state` as its last frame saw it, on `tileCanvas`
// and the workers' canvases. True when nothing is left to draw there (or nothing can be), false
// when the work was abandoned.
bool DrawTilesAround(const ChartRenderState& state, ImageCanvas& tileCanvas, TileWorkers* workers);

}  // namespace Tavrik
