// Reading area rings in screen pixels.
#include "portrayal/symbols/area_rings.h"

#include <algorithm>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/instruction.h"
#include "store/oec_layout.h"

namespace Tavrik {
namespace {

// Appends one edge's screen points to the ring in g_drawGeometry: all of them for the first edge
// of a ring, else all but the vertex shared with the previous edge.
bool AppendEdge(OECFile& cell, std::int32_t edge, bool firstOfRing, IntRect& bounds, bool& firstEdge) {
    const OecEdgeRef ref = g_areaData.EdgeRef(edge);
    // An edge without points counts as unreadable too. Both callers then give up the whole area,
    // so no ring is filled with a piece missing.
    if (!g_coordBuffer.Read(cell.Stream(), ref.offset, ref.size) || g_coordBuffer.Count() == 0) {
        return false;
    }
    IntRect edgeBounds;
    auto& points = g_coordBuffer.points;
    // The mapped points overwrite the read ones in the same array, and from here on only the first
    // count of them are valid.
    const std::int32_t count = MapThinnedWithBounds(points.data(), g_coordBuffer.Count(), points.data(), edgeBounds);
    // The first edge replaces the box instead of widening it; the zeroed box set by the caller
    // would otherwise pull the point (0, 0) into the bounds.
    if (firstEdge) {
        bounds = edgeBounds;
        firstEdge = false;
    } else {
        bounds.minX = std::min(bounds.minX, edgeBounds.minX);
        bounds.minY = std::min(bounds.minY, edgeBounds.minY);
        bounds.maxX = std::max(bounds.maxX, edgeBounds.maxX);
        bounds.maxY = std::max(bounds.maxY, edgeBounds.maxY);
    }
    // Turned round before the skip below, so that the point dropped is the one where the previous
    // edge ended.
    if ((g_areaData.EdgeFlag(edge) & kOecEdgeReversed) != 0) {
        std::reverse(points.begin(), points.begin() + count);
    }
    // Edges of 5 and 4 points in one ring thus give 5 + 3 = 8 points.
    const std::int32_t skip = firstOfRing ? 0 : 1;
    return count <= skip || g_drawGeometry.AppendPoints(points.data() + skip, count - skip);
}

}  // namespace

// The result points into a shared buffer and lasts only until the next call. After a failure that
// buffer keeps the edges appended so far, so the null result must be heeded.
const GeometryI* ReadAreaScreenRings(OECFile& cell, IntRect& bounds) {
    g_drawGeometry.Clear();
    bounds = IntRect{};
    bool firstEdge = true;
    // Without a second ring all edges form one outline and no part size is stored; FillAreaColor
    // then takes the total point count.
    if (g_areaData.ringCount < 2) {
        for (std::int32_t edge = 0; edge < g_areaData.edgeCount; ++edge) {
            if (!AppendEdge(cell, edge, edge == 0, bounds, firstEdge)) {
                return nullptr;
            }
        }
        return g_drawGeometry.PointCount() > 0 ? &g_drawGeometry : nullptr;
    }
    std::int32_t edge = 0;
    for (std::int32_t ring = 0; ring < g_areaData.ringCount; ++ring) {
        const std::int32_t before = g_drawGeometry.PointCount();
        const std::int32_t edges = g_areaData.RingEdges(ring);
        // The edge index runs on from ring to ring: rings of 3 and 2 edges use edges 0 to 2 and 3
        // to 4. The second condition stops at the end of the table when the ring sizes add up to
        // more.
        for (std::int32_t i = 0; i < edges && edge < g_areaData.edgeCount; ++i, ++edge) {
            if (!AppendEdge(cell, edge, i == 0, bounds, firstEdge)) {
                return nullptr;
            }
        }
        if (!g_drawGeometry.AddPart(g_drawGeometry.PointCount() - before)) {
            return nullptr;
        }
    }
    return g_drawGeometry.PointCount() > 0 ? &g_drawGeometry : nullptr;
}

const GeometryI* ReadAreaScreenRingsClipped(OECFile& cell, IntRect& bounds) {
    const GeometryI* rings = ReadAreaScreenRings(cell, bounds);
    if (rings == nullptr) {
        return nullptr;
    }
    // Rings that only touch the border of the rectangle still count as inside and are returned
    // unclipped.
    if (bounds.minX >= g_clipRect.minX && bounds.minY >= g_clipRect.minY && bounds.maxX <= g_clipRect.maxX &&
        bounds.maxY <= g_clipRect.maxY) {
        return rings;
    }
    ClipPolygons(rings->Points(), rings->PointCount(), rings->PartSizes(), rings->PartCount());
    // The box is cut to the rectangle rather than measured again, so it can be larger than the
    // clipped rings.
    bounds.minX = std::max(bounds.minX, g_clipRect.minX);
    bounds.minY = std::max(bounds.minY, g_clipRect.minY);
    bounds.maxX = std::min(bounds.maxX, g_clipRect.maxX);
    bounds.maxY = std::min(bounds.maxY, g_clipRect.maxY);
    return g_clipOutput.PointCount() > 0 ? &g_clipOutput : nullptr;
}

void FillAreaColor(const GeometryI& rings, const InstAC& fill) {
    SymbolRenderer* renderer = DrawingRenderer();
    if (renderer == nullptr || renderer->CurrentPalette() == nullptr) {
        return;
    }
    const Palette& palette = *renderer->CurrentPalette();
    Rgba color{0, 0, 0, fill.alpha};
    if (fill.color >= 0 && fill.color < palette.Count()) {
        const PaletteEntry entry = palette.Color(fill.color);
        color = Rgba{entry.r, entry.g, entry.b, fill.alpha};
    }
    if (rings.PartCount() < 2) {
        renderer->FillPolygon(rings.Points(), rings.PointCount(), color);
    } else {
        renderer->FillPolygonRings(rings.Points(), rings.PartSizes(), rings.PartCount(), color);
    }
}

}  // namespace Tavrik
