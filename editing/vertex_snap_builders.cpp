// The builders of the snapping index: chart cells, auxiliary charts and the corrections; and the
// choice of the data set under the cursor. See vertex_snap_index.h.
#include "editing/vertex_snap_index.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "cloud/workspace_session.h"
#include "core/shape_ref.h"
#include "core/view_transform.h"
#include "editing/correction_snap_link.h"
#include "editing/geometry_copy.h"
#include "portrayal/view/render_thread.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/oec_cell_store.h"
#include "store/oec_file.h"
#include "store/query_cursor.h"

// While this is set, IndexUnderCursor still names the chart under the cursor but adds nothing to
// the index.
bool g_snapIndexSuspended = false;

namespace {

// The tolerance as a whole number of hundredths of a metre, as the boxes and windows use it.
std::int32_t WholeTolerance(double tolerance) noexcept
{
    // The negated test also sends NaN to 0.
    if (!(tolerance > 0)) return 0;
    // The fraction is dropped, 12.9 giving 12; the limit is tested first because casting a larger
    // double to int32 is undefined.
    return tolerance < std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(tolerance)
                                                                 : std::numeric_limits<std::int32_t>::max();
}

// Adds in 64 bits and clamps, so a box edge near the int32 limits stops there instead of wrapping
// to the other side.
std::int32_t Widened(std::int32_t value, std::int64_t by) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value + by, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Makes one polyline of the index. NearestOnRuns looks only at runs whose box contains the cursor,
// so the box is widened by the margin to admit a cursor beside the line: points (100,200) and
// (300,200) with margin 50 give a box from (50,150) to (350,250).
BoxedPoints MakeRun(std::vector<Tavrik::IntPoint> points, std::uint8_t kind, std::int32_t margin)
{
    BoxedPoints run;
    run.box = Tavrik::BoundingRect(points);
    run.box = {Widened(run.box.minX, -margin), Widened(run.box.minY, -margin), Widened(run.box.maxX, margin),
               Widened(run.box.maxY, margin)};
    // Moved only after the box has been computed from the points.
    run.runPoints = std::move(points);
    run.runKind = kind;
    return run;
}

void AddCellPoints(Tavrik::OECFile& cell, const Tavrik::OecDescriptor& descriptor, bool withSoundings,
                   std::vector<Tavrik::IntPoint>& points)
{
    const bool soundings = descriptor.classCode == Tavrik::kOecSoundingClass;
    // Soundings are taken according to the setting at the time of indexing; a cell already in the
    // index is not changed by switching it later.
    if (soundings && !withSoundings) return;
    Tavrik::OECFile::FeatureIterator walk;
    walk.StartAll(cell.Stream(), descriptor);
    while (walk.Next()) {
        if (soundings) {
            Tavrik::OecSoundingEntry entry;
            walk.GetSoundingEntry(entry);
            points.push_back({entry.x, entry.y});
        } else {
            Tavrik::OecPointEntry entry;
            walk.GetPointEntry(entry);
            points.push_back({entry.x, entry.y});
        }
    }
}

// Every edge of the layer's features that no feature of the cell has given before, each as one
// run in reverse stored order.
void AddCellEdges(Tavrik::OECFile& cell, const Tavrik::OecDescriptor& descriptor, std::int32_t margin,
                  std::unordered_set<std::int32_t>& seenEdges, std::vector<BoxedPoints>& runs)
{
    Tavrik::OECFile::FeatureIterator walk;
    Tavrik::OECFile::LineData edges;
    Tavrik::OECFile::CoordBuffer coords;
    walk.StartAll(cell.Stream(), descriptor);
    while (walk.Next()) {
        Tavrik::OecExtentEntry entry;
        walk.GetExtentEntry(entry);
        // A feature whose edge list cannot be read is skipped, and the rest of the layer is still
        // indexed.
        if (!edges.Read(cell.Stream(), entry.offset, entry.size)) continue;
        for (std::int32_t edge = 0; edge < edges.edgeCount; ++edge) {
            const Tavrik::OecEdgeRef ref = edges.EdgeRef(edge);
            // The offset in the cell's stream identifies an edge. It is recorded before the
            // coordinates are read, so an unreadable edge is not tried again for the neighbouring
            // feature.
            if (!seenEdges.insert(ref.offset).second) continue;
            if (!coords.Read(cell.Stream(), ref.offset, ref.size)) continue;
            // A shared edge carries the primitive kind of the first layer that gave it.
            runs.push_back(MakeRun({coords.points.rbegin(), coords.points.rend()}, descriptor.prim, margin));
        }
    }
}

// NearestInWindow finds its window by binary search on x, so a builder must call this after its
// last point is added and before the entry is used.
void SortPoints(std::vector<Tavrik::IntPoint>& points) { std::sort(points.begin(), points.end(), LessByFirstInt{}); }

// The coverage areas of an open cell, each in a buffer of its own.
std::vector<Tavrik::GeometryI> CoverageAreas(Tavrik::OECFile& cell)
{
    std::vector<Tavrik::GeometryI> areas;
    Tavrik::OECFile::Feature feature;
    Tavrik::OECFile::AreaData area;
    Tavrik::OECFile::CoordBuffer coords;
    Tavrik::GeometryI ring;
    cell.ForEachCoverageArea(
        feature, area, coords, ring,
        [&](const Tavrik::GeometryI& found) {
            // A deep copy is needed because the ring buffer handed to the walk is local and is
            // gone when this function returns.
            CopyGeometry(found, areas.emplace_back());
            return true;
        },
        {});
    return areas;
}

}  // namespace

double SnapToleranceFor(float pixelSizeMm, double pixelsPerMetre) noexcept
{
    constexpr double kSnapScreenMm = 2.0;
    constexpr double kFixedPerMetre = 100.0;
    // Two millimetres become pixels, then metres, then hundredths of a metre. With pixels of 0.25
    // mm and 0.05 pixels per metre: 8 pixels, 160 metres, 16000.
    return kSnapScreenMm / pixelSizeMm / pixelsPerMetre * kFixedPerMetre;
}

namespace VertexSnapIndex {

// An entry counts as present even when it holds no points or runs; the builders use this to avoid
// building a data set twice.
bool Contains(const GeometryEditState& state, const std::string& name) { return state.snapIndex.count(name) != 0; }

// Goes through the items from last to first and returns the first loaded chart cell that fits the
// cursor, or an empty name. The test depends on the index: before a cell is indexed its extent is
// enough, afterwards one of its coverage areas must be hit within the tolerance.
std::string FindCellToIndex(const GeometryEditState& state, const Tavrik::ChartLibrary& library,
                            const std::vector<const Tavrik::CellEntry*>& items, const Tavrik::IntPoint& cursor)
{
    // Every item counts, the lowest too: a view of one chart must snap to that chart.
    for (std::size_t i = items.size(); i-- > 0;) {
        const Tavrik::CellEntry& item = *items[i];
        if (item.kind != Tavrik::kCellKindOec) continue;
        // A cell may be loaded under either extension, and one of them is enough.
        if (!library.HasLoadedCell(item.name + ".oec") && !library.HasLoadedCell(item.name + ".ode")) continue;
        const WorldRect extent{item.extent[0], item.extent[1], item.extent[2], item.extent[3]};
        if (!extent.ToFixed().Contains(cursor)) continue;
        const auto indexed = state.snapIndex.find(item.name);
        // No coverage is known yet, so the cell is named on its extent alone, which lets
        // IndexUnderCursor build its entry.
        if (indexed == state.snapIndex.end()) return item.name;
        // When no area is hit, the loop goes on to earlier items, so a cursor in a gap of this
        // chart's coverage can still find the chart below.
        for (const Tavrik::GeometryI& area : indexed->second.coverage) {
            if (area.View(Tavrik::kShapeAreas).HitTest(cursor, state.snapTolerance)) return item.name;
        }
    }
    return {};
}

// Builds the entry of one open cell: point layers give points, line and area layers give runs.
// Returns false, leaving the index unchanged, when the name is already there.
bool AddOecCell(GeometryEditState& state, Tavrik::OECFile& cell, const std::string& name,
                const Tavrik::IntRect& extent, std::vector<Tavrik::GeometryI> coverage)
{
    if (Contains(state, name)) return false;
    CellSnapData data;
    data.box = extent;
    data.coverage = std::move(coverage);
    const std::int32_t margin = WholeTolerance(state.snapTolerance);
    // Neighbouring features share their edges: each is indexed once.
    std::unordered_set<std::int32_t> seenEdges;
    for (const Tavrik::OecDescriptor& descriptor : cell.Descriptors()) {
        if (descriptor.prim == Tavrik::kOecPrimPoint) {
            AddCellPoints(cell, descriptor, state.snapToDepth, data.points);
        } else if (descriptor.prim == Tavrik::kOecPrimLine || descriptor.prim == Tavrik::kOecPrimArea) {
            AddCellEdges(cell, descriptor, margin, seenEdges, data.runs);
        }
    }
    // Sorted once after all layers, since every point layer appends to the same list.
    SortPoints(data.points);
    // The entry is added only when complete, so a lookup never meets a half-built one.
    state.snapIndex.emplace(name, std::move(data));
    return true;
}

// Copies the geometry of an auxiliary chart file into the index. When the file is missing or
// cannot be opened no entry is made, so a later call tries again.
void AddOdeDataset(GeometryEditState& state, const std::string& name)
{
    if (Contains(state, name)) return;
    const std::string path = GetDataFolder() + name + ".ode";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;
    Tavrik::DataSource source;
    if (!source.Open(path)) return;
    CellSnapData data;
    for (std::int32_t position = 0; position < source.LayerCount(); ++position) {
        Tavrik::DataLayer* layer = source.LayerAt(position);
        const std::uint8_t type = layer->Type();
        if (type != Tavrik::kLayerPoint && type != Tavrik::kLayerLine && type != Tavrik::kLayerArea) continue;
        // Stale statistics are refreshed before the count below decides whether the layer is
        // skipped as empty.
        if (layer->StatsDirty()) layer->UpdateStats();
        if (layer->Count() <= 0) continue;
        Tavrik::QueryFilter all;
        Tavrik::QueryCursor cursor;
        if (!layer->Select(all, cursor, layer->GetFields(), true, false)) continue;
        Tavrik::ShapeRef shape;
        while (cursor.Next()) {
            // Shapes without points are passed over; the pointer arithmetic below needs a valid
            // array.
            if (!cursor.CurrentShape(shape) || shape.points == nullptr) continue;
            if (type == Tavrik::kLayerPoint) {
                data.points.insert(data.points.end(), shape.points, shape.points + shape.pointCount);
            } else {
                data.runs.push_back(MakeRun({shape.points, shape.points + shape.pointCount}, type, 0));
            }
        }
    }
    SortPoints(data.points);
    state.snapIndex.emplace(name, std::move(data));
    // The entry holds its own copies of the points, so nothing in it refers to the source being
    // closed.
    source.Close();
}

// Indexes all corrections under the one name kCorrectionSnapName. An existing entry is kept as it
// is, so it must be erased from the index before changed corrections are picked up. A failed read
// adds no entry.
void AddCorrections(GeometryEditState& state)
{
    if (Contains(state, kCorrectionSnapName)) return;
    std::vector<CorrectionShape> shapes;
    if (!ReadCorrectionShapes(shapes)) return;
    CellSnapData data;
    for (CorrectionShape& shape : shapes) {
        if (shape.prim == 1) {
            data.points.insert(data.points.end(), shape.vertices.begin(), shape.vertices.end());
        } else if (shape.prim == 2 || shape.prim == 3) {
            // An area's ring is closed, so that its last edge can be snapped to as well.
            if (shape.prim == 3 && !shape.vertices.empty()) shape.vertices.push_back(shape.vertices.front());
            // The ring was closed above, before the move: an area with vertices A, B, C is stored
            // as A, B, C, A, giving the edge from C to A.
            data.runs.push_back(MakeRun(std::move(shape.vertices), static_cast<std::uint8_t>(shape.prim), 0));
        }
    }
    SortPoints(data.points);
    state.snapIndex.emplace(kCorrectionSnapName, std::move(data));
}

std::string IndexUnderCursor(GeometryEditState& state, Tavrik::ChartLibrary& library,
                             const std::vector<const Tavrik::CellEntry*>& items, const Tavrik::IntPoint& cursor)
{
    const std::string name = FindCellToIndex(state, library, items, cursor);
    // Returns early when no chart fits, when its entry already exists, or while indexing is
    // suspended; this keeps repeated calls over the same chart cheap.
    if (name.empty() || Contains(state, name) || g_snapIndexSuspended) return name;
    // Every item whose extent holds the cursor is indexed, not just the named one. If the coverage
    // test later rejects the upper chart, the one below is then ready as well.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const Tavrik::CellEntry& entry = **item;
        const WorldRect extent{entry.extent[0], entry.extent[1], entry.extent[2], entry.extent[3]};
        if (!extent.ToFixed().Contains(cursor) || Contains(state, entry.name)) continue;
        if (entry.kind == Tavrik::kCellKindOec) {
            // The render thread reads the same open cells.
            Tavrik::WithRenderThreadPaused([&] {
                // A cell the store cannot supply is skipped and stays without an entry. The
                // coverage is read inside the pause too, as it uses the same open cell.
                Tavrik::OECFile* cell = library.CellStore().GetCell(entry.name);
                if (cell != nullptr) AddOecCell(state, *cell, entry.name, extent.ToFixed(), CoverageAreas(*cell));
            });
        } else if (entry.kind == Tavrik::kCellKindOde) {
            AddOdeDataset(state, entry.name);
        }
    }
    // Does nothing when the corrections already have an entry.
    AddCorrections(state);
    // The name was chosen before the new entries existed, so their coverage areas first take part
    // in the next call.
    return name;
}

}  // namespace VertexSnapIndex
