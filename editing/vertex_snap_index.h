// Vertex snapping: while the user edits a geometry or measures, the cursor snaps to the nearer
// of the point feature and the correction vertex within reach or, with neither within reach, to
// the nearest edge of a chart cell or a correction: to its start or else its end when that lies
// within reach, otherwise to the nearest point on it.
//
// The index lives in the snapping members of a GeometryEditState (the program uses
// g_geometryEditState) and is built lazily, data set by data set, for the data sets under the
// cursor: chart cells, auxiliary charts (.ode) and the corrections, under the name "Correction".
// An entry, once built, is never updated; whoever changes what can be snapped empties the index.
// Inside the index everything is in int32 hundredths of a metre; a snap result is in metres.
//
// Snapping runs on every mouse move: point targets are sorted by x and found by two binary
// searches and a scan of the window between them; edges are pruned by their run's box before
// the nearest point is computed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "editing/geometry_edit_state.h"

namespace Tavrik {
class ChartLibrary;
class OECFile;
struct CellEntry;
}  // namespace Tavrik

// The name under which the corrections are indexed.
inline constexpr char kCorrectionSnapName[] = "Correction";

// The point order of CellSnapData::points: by x only.
struct LessByFirstInt {
    bool operator()(const Tavrik::IntPoint& a, const Tavrik::IntPoint& b) const noexcept { return a.x < b.x; }
};

// While true, the chart window builds no index entries (an overlay module is starting an edit).
extern bool g_snapIndexSuspended;

// Holds indexing back while an overlay module starts an edit (its dialogs are open over the
// chart), and lets it go however the start ends: a cancelled dialog or a refused edit must not
// leave snapping without an index until the next editor shows.
class SnapIndexSuspension {
public:
    SnapIndexSuspension() noexcept { g_snapIndexSuspended = true; }
    ~SnapIndexSuspension() { g_snapIndexSuspended = false; }
    SnapIndexSuspension(const SnapIndexSuspension&) = delete;
    SnapIndexSuspension& operator=(const SnapIndexSuspension&) = delete;
};

// The snapping tolerance in hundredths of a metre: 2 mm on the screen, for the display's pixel
// size in millimetres and the view's scale in pixels per metre.
double SnapToleranceFor(float pixelSizeMm, double pixelsPerMetre) noexcept;

namespace VertexSnapIndex {

bool Contains(const GeometryEditState& state, const std::string& name);

// The data set under the cursor that snapping should use or index: walking `items` (the view's
// entries from bottom to top) from the top down, the first loaded chart cell whose extent holds
// the cursor and which is not indexed yet, or which is indexed and whose coverage lies within
// the tolerance of the cursor. Empty when none.
std::string FindCellToIndex(const GeometryEditState& state, const Tavrik::ChartLibrary& library,
                            const std::vector<const Tavrik::CellEntry*>& items, const Tavrik::IntPoint& cursor);

// Indexes an open chart cell: its point features (soundings only with snapToDepth), and every
// edge of its lines and areas once. False when the name is indexed already. The caller holds the
// render thread paused, since the render thread reads the same open cells.
bool AddOecCell(GeometryEditState& state, Tavrik::OECFile& cell, const std::string& name,
                const Tavrik::IntRect& extent, std::vector<Tavrik::GeometryI> coverage);

// Indexes <data folder><name>.ode; nothing (and no entry) when it does not open.
void AddOdeDataset(GeometryEditState& state, const std::string& name);

// Indexes the corrections under "Correction"; nothing (and no entry) when they cannot be read.
void AddCorrections(GeometryEditState& state);

// What the chart window does on a mouse move before it snaps: finds the data set under the
// cursor and, when that is not indexed yet and indexing is not suspended, indexes every item of
// the view (top down) whose extent holds the cursor and that is not indexed yet (chart cells
// with their coverage areas, with the render thread paused while the open cell is read;
// auxiliary charts), then the corrections. Returns the name to snap with (empty when none).
std::string IndexUnderCursor(GeometryEditState& state, Tavrik::ChartLibrary& library,
                             const std::vector<const Tavrik::CellEntry*>& items, const Tavrik::IntPoint& cursor);

// The cursor (hundredths of a metre) snapped to data set `name` and the corrections.
SnapResult Snap(const GeometryEditState& state, const std::string& name, const Tavrik::IntPoint& cursor);

}  // namespace VertexSnapIndex
