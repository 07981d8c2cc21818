// The two render passes of a chart frame, run by the frame renderer on the render thread:
// the label pass over the whole view (texts and the symbols placed with them, then the cell
// frames) and the tile pass that draws the geometry of the charts into one render tile; the
// tiles of a frame may be drawn side by side on threads beside the render thread.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "ui/canvas/canvas_types.h"

class ViewTransform;

namespace Tavrik {

class Canvas;
class Chart;
class OECFile;
struct CellEntry;

// The label layer of the view, on a canvas the caller began drawing on and cleared.
void RenderLabelPass(Chart& chart, const ViewTransform& transform, Canvas& canvas);

// The chart geometry of tile (column, row) of the world-anchored tile grid, cleared with `clear`
// first; true when some cell or source drew into it.
bool RenderTilePass(const ViewTransform& transform, Canvas& canvas, std::int32_t column, std::int32_t row,
                    Rgba clear, std::int32_t tileSize);

// Tile passes side by side. Prepare, on the render thread, readies what the tile passes of
// `tiles` share: each tile's cells, every one of them opened with its rule table, and a symbol
// renderer for each of `workers` threads matched to the render thread's; with
// `besideLabelPass`, the chart whose label pass the render thread draws meanwhile, the cells
// of that pass and of its cell frames too. False when they must be drawn one after another: a
// user-data source among the tiles' cells (one database connection each), more cells than stay
// open at once, a rule table that does not load, a damaged cell, no renderer, or an abandoned
// frame. Until End, the render thread's passes use what was readied, as do the tile passes of
// a worker thread between Enter (with its index) and Leave. Release frees the workers'
// renderers.
bool PrepareSharedTilePasses(const ViewTransform& transform, const std::vector<std::uint64_t>& tiles,
                             std::int32_t tileSize, std::int32_t workers, const Chart* besideLabelPass);
void EnterTilePassWorker(std::int32_t index);
void LeaveTilePassWorker();
void EndSharedTilePasses();
void ReleaseTilePassWorkers();

// The open cell of a catalogue entry for a pass: while tiles are drawn side by side, the one
// readied for them (null when hidden, not to be had or not readied), so that no pass opens or
// closes a cell meanwhile; otherwise from the open-cell cache.
OECFile* OpenPassCell(const CellEntry& entry);

// The chart cells whose coverage the cell frames of `chart` outline in the view `snapshot`.
void CellsOutlinedByCoverage(const Chart& chart, const ViewTransform& snapshot, std::vector<const CellEntry*>& cells);

// Installs the passes as the frame renderer's hooks.
void InstallRenderPasses();

}  // namespace Tavrik
