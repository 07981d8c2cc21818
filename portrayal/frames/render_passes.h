// The two render passes of a chart frame, run by the frame renderer on the render thread:
// the label pass over the whole view (texts and the symbols placed with them, then the cell
// frames) and the tile pass that draws the geometry of the charts into one render tile.
#pragma once

#include <cstdint>
#include <set>

#include "ui/canvas/canvas_types.h"

class ViewTransform;

namespace Tavrik {

class Canvas;
class Chart;
struct CellEntry;

// The label layer of the view, on a canvas the caller began drawing on and cleared.
void RenderLabelPass(Chart& chart, const ViewTransform& transform, Canvas& canvas);

// The chart geometry of tile (column, row) of the world-anchored tile grid, cleared with `clear`
// first; true when some cell or source drew into it.
bool RenderTilePass(const ViewTransform& transform, Canvas& canvas, std::int32_t column, std::int32_t row,
                    Rgba clear, std::int32_t tileSize);

// Installs both passes as the frame renderer's hooks.
void InstallRenderPasses();

}  // namespace Tavrik
