// The light drawers of the tile pass: a light's direction ray and the legs and arc of its sector,
// made by the lights procedure as DIR and SEC instructions.
#include <cmath>
#include <vector>

#include "core/angles.h"
#include "core/arc_points.h"
#include "core/rounding.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {
namespace {

// Direction rays and sector legs are 25 mm long at the symbol scale.
constexpr double kRayMm = 25.0;
constexpr std::int32_t kArcSteps = 30;

bool SameColor(const Rgba& a, const Rgba& b) noexcept {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A dashed CHBLK ray from (x, y) along the bearing (degrees clockwise from north).
void DrawRay(SymbolRenderer& renderer, std::int32_t x, std::int32_t y, double bearing, Rgba color) {
    const double k = renderer.SymbolScale() / renderer.PixelSize();
    const double angle = (bearing + 90.0) * kDegreesToRadians;
    const IntPoint ray[2] = {{x, y},
                             {x + RoundHalfAway(kRayMm * k * std::cos(angle)),
                              y + RoundHalfAway(kRayMm * k * std::sin(angle))}};
    Canvas& canvas = *renderer.BoundCanvas();
    canvas.SetStrokeWidth(renderer.LineWidthPixels(1.0f));
    canvas.SetStrokeColor(color.r, color.g, color.b, color.a);
    renderer.DrawDashedPolyline(ray, 2, renderer.DashLength(), renderer.DashGap());
}

}  // namespace

void DrawLightDirection(std::int32_t x, std::int32_t y, const InstDIR& direction) {
    SymbolRenderer* renderer = DrawingRenderer();
    if (renderer == nullptr || renderer->CurrentPalette() == nullptr || renderer->BoundCanvas() == nullptr) {
        return;
    }
    DrawRay(*renderer, x, y, direction.orientation, renderer->TokenColor("CHBLK"));
}

void DrawLightSector(std::int32_t x, std::int32_t y, const InstSEC& sector) {
    SymbolRenderer* renderer = DrawingRenderer();
    if (renderer == nullptr || renderer->CurrentPalette() == nullptr || renderer->BoundCanvas() == nullptr) {
        return;
    }
    const Rgba black = renderer->TokenColor("CHBLK");
    DrawRay(*renderer, x, y, sector.bearing1, black);
    DrawRay(*renderer, x, y, sector.bearing2, black);
    const double k = renderer->SymbolScale() / renderer->PixelSize();
    const double radius = sector.arcRadius * k;
    const double sweep = NormalizeAngle360(sector.bearing2 - sector.bearing1);
    const double start = sector.bearing1 + 90.0;  // clockwise on the screen from +x
    const Rgba color = renderer->PaletteColor(sector.color);
    Canvas& canvas = *renderer->BoundCanvas();
    if (SameColor(color, black)) {
        // ArcPoints turns counter-clockwise with y up: with y down that is clockwise on the screen
        // when the angles are negated.
        std::vector<std::int32_t> coords;
        ArcPoints(x, -y, radius, -start, -sweep, kArcSteps, coords);
        std::vector<IntPoint> arc;
        for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
            arc.push_back({coords[i], -coords[i + 1]});
        }
        canvas.SetStrokeWidth(renderer->LineWidthPixels(1.0f));
        canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
        renderer->DrawDashedPolyline(arc.data(), static_cast<std::int32_t>(arc.size()), renderer->DashLength(),
                                     renderer->DashGap());
        return;
    }
    const double a0 = start * kDegreesToRadians;
    const double a1 = (start + sweep) * kDegreesToRadians;
    const float x0 = static_cast<float>(x + radius * std::cos(a0));
    const float y0 = static_cast<float>(y + radius * std::sin(a0));
    const float x1 = static_cast<float>(x + radius * std::cos(a1));
    const float y1 = static_cast<float>(y + radius * std::sin(a1));
    const Rgba outline = renderer->TokenColor("OUTLW");
    const struct {
        Rgba color;
        float width;
    } passes[] = {{outline, renderer->LineWidthPixels(4.0f)}, {color, renderer->LineWidthPixels(2.0f)}};
    for (const auto& pass : passes) {
        canvas.SetStrokeWidth(pass.width);
        canvas.SetStrokeColor(pass.color.r, pass.color.g, pass.color.b, pass.color.a);
        canvas.MoveTo(x0, y0);
        canvas.ArcTo(x1, y1, static_cast<float>(radius), static_cast<float>(radius), sweep > 180.0, false);
        canvas.DrawPath(Canvas::kStroke);
    }
}

}  // namespace Tavrik
