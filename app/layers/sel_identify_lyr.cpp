/*
 * Draws the rows of the chosen identify hit. Draw takes one highlight value, sets up the renderer
 * and a transform with a thinning distance of 0, then handles each matching row by its kind:
 * points become squares stroked straight on the canvas, lines and areas are mapped part by part
 * into one scratch array and handed to the symbol renderer. The taken pointer keeps the rows alive
 * until the frame ends.
 */
#include "app/layers/sel_identify_lyr.h"

#include <algorithm>

#include "app/layers/layer_colours.h"
#include "core/view_transform.h"
#include "editing/identify_highlight.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr Rgba kLineColour{0, 255, 255, 255};
constexpr Rgba kAreaColour{0, 255, 255, 80};
// Cap and join codes of the symbol renderer's lines (those of the SL instruction): square ends,
// mitred joins.
constexpr std::int32_t kSquareCap = 2;
constexpr std::int32_t kMiterJoin = 1;
constexpr std::uint8_t kLine = 2;
constexpr std::uint8_t kArea = 3;

}  // namespace

void CSelIdentifyLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (g_symbolRenderer == nullptr) return;
    const std::shared_ptr<const IdentifyHighlight> highlight = IdentifyHighlightSnapshot().Take();
    if (highlight == nullptr || highlight->rows.empty() || highlight->selectedHit < 0) return;
    Rgba unused;
    // Only the success of the lookup matters: with no colour for CHBLK nothing is drawn, though
    // the drawing colours are the fixed ones above.
    if (!ResolveSchemeColour("CHBLK", unused)) return;
    SymbolRenderer& renderer = *g_symbolRenderer;
    renderer.clipRect = ClipRect{transform.left, transform.top, transform.left + transform.width,
                                 transform.top + transform.height};
    PixelTransform pixels;
    pixels.Setup(transform, 0);
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(kLineColour.r, kLineColour.g, kLineColour.b, kLineColour.a);
    renderer.BeginDraw(&canvas);
    const float half = kPointHalfMm / g_pixelSizeMm;
    // With a scale of 1 and a pixel size of 0.25 the width is 2; results below 0.5 are raised to
    // it.
    const float lineWidth = std::max(0.5f, kLineWidthMm * renderer.SymbolScale() / renderer.PixelSize());
    for (const IdentifyRow& row : highlight->rows) {
        // The loop goes on after a match, so rows that share the hit index are all considered.
        if (row.hitIndex != highlight->selectedHit) continue;
        const GeometryI& geometry = row.geometry.Get();
        const IntPoint* points = geometry.Points();
        if (row.kind == kIdentifyKindPoint) {
            for (std::int32_t i = 0; i < geometry.PointCount(); ++i) {
                const IntPoint at = pixels.Map(points[i].x, points[i].y);
                canvas.DrawRect(static_cast<float>(at.x) - half, static_cast<float>(at.y) - half,
                                static_cast<float>(at.x) + half, static_cast<float>(at.y) + half, Canvas::kStroke);
            }
            continue;
        }
        if (row.kind != kLine && row.kind != kArea) continue;
        // One part when the geometry names none.
        const std::int32_t partCount = std::max(geometry.PartCount(), 1);
        std::vector<std::int32_t> mappedSizes;
        pixels_.resize(static_cast<std::size_t>(geometry.PointCount()));
        std::int32_t first = 0;
        std::int32_t mapped = 0;
        for (std::int32_t part = 0; part < partCount; ++part) {
            const std::int32_t size = geometry.PartCount() > 0 ? geometry.PartSizes()[part] : geometry.PointCount();
            // A part size that is not positive or runs past the point array ends the walk; the
            // parts mapped before it are still drawn.
            if (size <= 0 || first + size > geometry.PointCount()) break;
            // Kept points are packed without gaps: if a first part of 5 points keeps 3, the second
            // is read from index 5 but written at index 3.
            const std::int32_t kept = pixels.MapThinned(points + first, size, pixels_.data() + mapped);
            mappedSizes.push_back(kept);
            mapped += kept;
            first += size;
        }
        if (mapped <= 1) continue;
        if (row.kind == kLine) {
            std::int32_t at = 0;
            for (const std::int32_t size : mappedSizes) {
                if (size > 1) renderer.DrawPolyline(pixels_.data() + at, size, lineWidth, kLineColour, kSquareCap, kMiterJoin);
                // Advances past a skipped one-point part too, else the next part would start at
                // the wrong point.
                at += size;
            }
        } else if (mappedSizes.size() == 1) {
            renderer.FillPolygon(pixels_.data(), mapped, kAreaColour);
        } else {
            renderer.FillPolygonRings(pixels_.data(), mappedSizes.data(), static_cast<std::int32_t>(mappedSizes.size()), kAreaColour);
        }
    }
    renderer.EndDraw();
}

}  // namespace Tavrik
