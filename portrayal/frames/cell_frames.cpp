// The outlines (and names) of the catalogue entries that meet the view, drawn at the end of the
// label pass over the chart geometry.
#include <algorithm>
#include <functional>

#include "core/code_page.h"
#include "core/rounding.h"
#include "core/view_transform.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/frames/render_passes.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/display_settings.h"
#include "store/cell_quadtree.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/oec_cell_store.h"

namespace Tavrik {
namespace {

// Finds the catalogue entries that meet the view plus a margin, strokes each one's outline in
// drawing order and writes the larger ones' names at their leftmost vertex. The outline comes from
// the coverage kept in the entry's store, or from its extent when the entry is tiny or no coverage
// could be had. Every outline passes through the shared g_drawGeometry, which is filled with
// screen pixels and stroked before the next one replaces it. CellsOutlinedByCoverage lists in
// advance the cells whose coverage DrawCellFrames will ask for, so both must keep the same margin
// and the same tests.
constexpr double kFrameMarginMm = 3.0;
// Entries at least this many screen millimetres wide or high get their name.
constexpr double kNamedExtentMm = 30.0;
// Size before the mariner's font ratio: a ratio of 1.5 gives 12 points.
constexpr float kNamePoints = 8.0f;

// Strokes g_drawGeometry (screen pixels) solid and moves the label point to its leftmost vertex.
void StrokeDrawGeometry(SymbolRenderer& renderer, Rgba color, float width, IntPoint& label, bool& first) {
    // A part count of 0 or 1 means that all points form one line.
    if (g_drawGeometry.PartCount() < 2) {
        renderer.DrawSimpleLine(g_drawGeometry.Points(), g_drawGeometry.PointCount(), 0, width, color);
    } else {
        renderer.DrawSimpleLines(g_drawGeometry.Points(), g_drawGeometry.PartSizes(), g_drawGeometry.PartCount(), 0,
                                 width, color);
    }
    LeftmostDrawPoint(label, first);
}

// The outlines reach this many pixels beyond the view.
std::int32_t FrameMargin(const SymbolRenderer& renderer) {
    // Millimetres over millimetres per pixel gives pixels: at symbol scale 1 and 0.25 mm pixels
    // the margin is 3 / 0.25 = 12.
    return RoundHalfAway(renderer.SymbolScale() * kFrameMarginMm / g_pixelSizeMm);
}

// The catalogue entries that meet the view grown by the margin, in drawing order.
void FramedEntries(const ViewTransform& snapshot, std::int32_t margin, std::vector<const CellEntry*>& entries) {
    entries.clear();
    const ScreenRect grown{static_cast<double>(-margin), static_cast<double>(-margin),
                           static_cast<double>(snapshot.width + margin), static_cast<double>(snapshot.height + margin)};
    WorldRect box = snapshot.ScreenRectToWorld(grown, false);
    const CellQuadtree* index = GetChartLibrary().Index();
    if (index == nullptr) {
        return;
    }
    // The grown view can reach past the catalogue, so the search is kept to the extent of the
    // index.
    box.Intersect(WorldRect{index->extent[0], index->extent[1], index->extent[2], index->extent[3]});
    CellQuadtree::CollectInRect(index, box, entries);
    // Later outlines are painted over earlier ones, so the order must not depend on how the tree
    // is walked.
    std::sort(entries.begin(), entries.end(), CompareCellsForDraw);
}

// Entries less than a millimetre both ways are outlined by their extent, not their coverage.
bool TinyEntry(const CellEntry& entry, const ViewTransform& snapshot) {
    // One millimetre in world units, the resolution being pixels per world unit: 0.25 mm pixels at
    // resolution 0.5 give 4 / 0.5 = 8 units.
    const double millimetre = 1.0 / g_pixelSizeMm / snapshot.resolution;
    return entry.Width() < millimetre && entry.Height() < millimetre;
}

}  // namespace

void CellsOutlinedByCoverage(const Chart& chart, const ViewTransform& snapshot, std::vector<const CellEntry*>& cells) {
    // Emptied before the checks, so an early return leaves no cells of an earlier view in the
    // list.
    cells.clear();
    SymbolRenderer* renderer = g_symbolRenderer;
    if (!chart.cellFrames || renderer == nullptr || renderer->CurrentPalette() == nullptr) {
        return;
    }
    FramedEntries(snapshot, FrameMargin(*renderer), cells);
    // What remains are the entries for which DrawCellFrames calls OpenPassCell: not hidden, not
    // tiny and of the OEC kind.
    std::erase_if(cells, [&](const CellEntry* entry) {
        return IsCellHidden(entry) || TinyEntry(*entry, snapshot) || entry->kind != kCellKindOec;
    });
}

void Chart::DrawCellFrames(const ViewTransform& snapshot, const std::set<const CellEntry*>& drawn) {
    SymbolRenderer* renderer = g_symbolRenderer;
    if (!cellFrames || renderer == nullptr || renderer->CurrentPalette() == nullptr) {
        return;
    }
    const std::int32_t margin = FrameMargin(*renderer);
    // Widened by the same margin as the search; clipped to the bare view, the outlines could not
    // reach beyond it.
    renderer->clipRect = ClipRect{-margin, -margin, snapshot.width + margin, snapshot.height + margin};
    // The line scales with the symbols but is at least half a pixel wide: scale 1 and pixel size
    // 0.25 give 1 pixel.
    const float width = std::max(0.5f, renderer->SymbolScale() * 0.25f / renderer->PixelSize());
    const double millimetre = 1.0 / g_pixelSizeMm / snapshot.resolution;
    std::vector<const CellEntry*> entries;
    FramedEntries(snapshot, margin, entries);
    const Rgba drawnColor = renderer->TokenColor("CHBRN");
    const Rgba otherColor = renderer->TokenColor("CHGRN");
    for (const CellEntry* entry : entries) {
        // Checked before each entry, so a cancelled pass leaves the outlines drawn so far and
        // starts no other.
        if (RenderThread::AbortRequested()) return;
        if (IsCellHidden(entry)) continue;
        // `drawn` affects just the colour; entries outside the set are outlined too.
        const Rgba color = drawn.count(entry) != 0 ? drawnColor : otherColor;
        const bool tiny = TinyEntry(*entry, snapshot);
        const bool named = !tiny && cellNames &&
                           (entry->Width() >= kNamedExtentMm * millimetre || entry->Height() >= kNamedExtentMm * millimetre);
        IntPoint label;
        // Carried through all the coverage areas of one entry, so that the label point is chosen
        // over the whole outline and not per area.
        bool first = true;
        bool outlined = false;
        if (!tiny && entry->kind != kCellKindOec) {
            // An auxiliary chart keeps its coverage outline in its store; without one, its extent.
            DataSource* source = GetChartLibrary().OpenOdeSource(entry->name);
            // Without a source, a loaded coverage or any points, `outlined` stays false and the
            // extent is stroked below.
            if (source != nullptr && source->LoadCoverageGeometry(g_drawGeometry) && g_drawGeometry.PointCount() > 0) {
                ThinDrawGeometryInPlace();
                StrokeDrawGeometry(*renderer, color, width, label, first);
                outlined = true;
            }
        } else if (!tiny) {
            OECFile* cell = OpenPassCell(*entry);
            if (cell != nullptr) {
                // Static so that the buffers are reused from cell to cell; this relies on one
                // thread at a time drawing the frames.
                static OECFile::Feature feature;
                static OECFile::AreaData area;
                cell->ForEachCoverageArea(
                    feature, area, g_coordBuffer, g_drawGeometry,
                    [&](const GeometryI&) {
                        // The area's outline is read from g_drawGeometry, not from the callback's
                        // argument; an empty one does not count as outlined.
                        if (g_drawGeometry.PointCount() > 0) {
                            ThinDrawGeometryInPlace();
                            StrokeDrawGeometry(*renderer, color, width, label, first);
                            outlined = true;
                        }
                        return true;
                    },
                    RenderThread::AbortRequested);
            }
        }
        if (!outlined) {
            // A failed coverage attempt may have left points here.
            g_drawGeometry.Clear();
            // Walks the four corners from (extent[0], extent[1]) and repeats the first as the
            // fifth point, since an open line is stroked.
            const double xs[] = {entry->extent[0], entry->extent[0], entry->extent[2], entry->extent[2],
                                 entry->extent[0]};
            const double ys[] = {entry->extent[1], entry->extent[3], entry->extent[3], entry->extent[1],
                                 entry->extent[1]};
            for (int i = 0; i < 5; ++i) {
                const IntPoint p = snapshot.WorldToScreen(xs[i], ys[i]);
                g_drawGeometry.AppendPoint(p.x, p.y);
            }
            // Starts the label point afresh, so that it comes from the extent's corners.
            first = true;
            StrokeDrawGeometry(*renderer, color, width, label, first);
        }
        if (named && g_textStyle != nullptr && g_textStyle->canvas != nullptr) {
            g_textStyle->SetFont(u"", std::max(1.0f, kNamePoints * g_displaySettings.fontRatio), false, false);
            g_textStyle->textColor = renderer->TokenColor("SCLBR");
            g_textStyle->halo = false;
            g_textStyle->DrawText(static_cast<float>(label.x), static_cast<float>(label.y), FromUtf8(entry->name), 3,
                                  3, 0, 0);
        }
    }
}

}  // namespace Tavrik
