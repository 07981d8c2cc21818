// The identify highlight layer; see sel_identify_lyr.h.
#include "app/layers/sel_identify_lyr.h"

#include <algorithm>

#include "core/view_transform.h"
#include "editing/identify_highlight.h"
#include "portrayal/pixel_size.h"
#include "portrayal/pixel_transform.h"
#include "portrayal/symbol_renderer.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr Rgba kLineColour{0, 255, 255, 255};
constexpr Rgba kAreaColour{0, 255, 255, 80};
// Flat caps and rounded joins, in the symbol renderer's numbering.
constexpr std::int32_t kFlatCap = 2;
constexpr std::int32_t kRoundJoin = 1;

}  // namespace

void CSelIdentifyLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    SymbolRenderer* renderer = g_symbolRenderer;
    if (renderer == nullptr || renderer->CurrentPalette() == nullptr) return;
    const std::shared_ptr<const IdentifyHighlight> highlight = IdentifyHighlightSnapshot().Take();
    if (highlight == nullptr || highlight->rows.empty() || highlight->selectedHit < 0) return;
    renderer->clipRect = {transform.left, transform.top, transform.left + transform.width,
                          transform.top + transform.height};
    PixelTransform mapping;
    mapping.Setup(transform, 0);
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(kLineColour.r, kLineColour.g, kLineColour.b, kLineColour.a);
    renderer->BeginDraw(&canvas);
    const float half = kPointHalfMm / g_pixelSizeMm;
    const float lineWidth = std::max(0.5f, kLineWidthMm * renderer->SymbolScale() / renderer->PixelSize());
    for (const IdentifyRow& row : highlight->rows) {
        if (row.hitIndex != highlight->selectedHit) continue;
        const GeometryI& geometry = row.geometry.Get();
        if (row.kind == kIdentifyKindPoint) {
            for (std::int32_t i = 0; i < geometry.PointCount(); ++i) {
                const IntPoint at = mapping.Map(geometry.Points()[i].x, geometry.Points()[i].y);
                canvas.DrawRect(at.x - half, at.y - half, at.x + half, at.y + half, Canvas::kStroke);
            }
            continue;
        }
        if (row.kind != kIdentifyKindLine && row.kind != kIdentifyKindArea) continue;
        // Every part mapped into one buffer, thinned to the pixel.
        pixels_.resize(static_cast<std::size_t>(geometry.PointCount()));
        partSizes_.clear();
        std::int32_t mapped = 0;
        const IntPoint* part = geometry.Points();
        // A geometry without part sizes is one part of all its points.
        const std::int32_t partCount = std::max(geometry.PartCount(), 1);
        for (std::int32_t p = 0; p < partCount; ++p) {
            const std::int32_t size = geometry.PartCount() > 0 ? geometry.PartSizes()[p] : geometry.PointCount();
            const std::int32_t count = mapping.MapThinned(part, size, pixels_.data() + mapped);
            partSizes_.push_back(count);
            mapped += count;
            part += size;
        }
        if (mapped <= 1) continue;
        const std::int32_t parts = static_cast<std::int32_t>(partSizes_.size());
        if (row.kind == kIdentifyKindLine) {
            if (parts == 1) {
                renderer->DrawPolyline(pixels_.data(), mapped, lineWidth, kLineColour, kFlatCap, kRoundJoin);
            } else {
                for (std::int32_t p = 0, start = 0; p < parts; start += partSizes_[static_cast<std::size_t>(p++)])
                    renderer->DrawPolyline(pixels_.data() + start, partSizes_[static_cast<std::size_t>(p)], lineWidth,
                                           kLineColour, kFlatCap, kRoundJoin);
            }
        } else if (parts == 1) {
            renderer->FillPolygon(pixels_.data(), mapped, kAreaColour);
        } else {
            renderer->FillPolygonRings(pixels_.data(), partSizes_.data(), parts, kAreaColour);
        }
    }
    renderer->EndDraw();
}

}  // namespace Tavrik
