// Stroke by stroke painting of symbols: path commands to canvas figures, pens and brushes to
// canvas state, symbol calls to nested placements.
#include "portrayal/symbols/symbol_drawing.h"

#include <algorithm>
#include <array>

#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// Radii and pen widths thinner than this would vanish when drawn.
constexpr float kThinnest = 0.5f;
// Pen widths are in 0.2 mm units, coordinates in 0.01 mm.
constexpr float kPenUnitsPerCoordinateUnit = 20.0f;
// The miter limit that miter joins of symbols are drawn with.
constexpr float kSymbolMiterLimit = 10.0f;

// Adds the path's figures to the canvas path; false when the path broke off at a command whose
// coordinates are not all there.
bool AddFigures(const SkPath& path, const SymbolPlacement& placement, Canvas& canvas)
{
    PathWalker walker(path.Commands(), path.Coordinates());
    PathCommand command;
    std::array<PointF, 3> points;
    while (walker.Next(command)) {
        const auto coords = command.coords;
        switch (command.op) {
        case kPathMove:
            TransformSymbolPoints(placement, coords, points.data());
            canvas.MoveTo(points[0].x, points[0].y);
            break;
        case kPathLine:
            // One line command may carry many points. They are transformed pair by pair, as
            // `points` has room for only three.
            for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
                TransformSymbolPoints(placement, coords.subspan(i, 2), points.data());
                canvas.LineTo(points[0].x, points[0].y);
            }
            break;
        case kPathCubic:
            // Two control points and the end point fill the whole of `points`.
            TransformSymbolPoints(placement, coords, points.data());
            canvas.CubicTo(points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y);
            break;
        case kPathQuad:
            TransformSymbolPoints(placement, coords, points.data());
            canvas.QuadTo(points[0].x, points[0].y, points[1].x, points[1].y);
            break;
        case kPathArc: {
            // The first pair is the arc's end point, which is moved and turned; the third value is
            // a radius, which is only scaled. At 0.05 pixels per unit a radius of 50 becomes 2.5
            // pixels, and one of 5 is raised from 0.25 to 0.5.
            TransformSymbolPoints(placement, coords.first(2), points.data());
            const float radius = std::max(kThinnest, coords[2] * placement.UnitPixels());
            canvas.ArcTo(points[0].x, points[0].y, radius, radius, command.param0 != 0, command.param1 != 0);
            break;
        }
        case kPathEllipse: {
            const float x1 = coords[0];
            const float y1 = coords[1];
            const float x2 = coords[2];
            const float y2 = coords[3];
            // The four values are opposite corners of the ellipse's box. The centre turns with the
            // symbol while the axes stay upright. Corners 0, 0 and 100, 40 at 0.05 pixels per unit
            // give radii of 2.5 and 1 pixel.
            const PointF centre = TransformSymbolPoint(placement, (x1 + x2) / 2, (y1 + y2) / 2);
            const float rx = std::max(kThinnest, (x2 - x1) * 0.5f * placement.UnitPixels());
            const float ry = std::max(kThinnest, (y2 - y1) * 0.5f * placement.UnitPixels());
            canvas.MoveTo(centre.x - rx, centre.y);
            // Two half arcs are needed because an arc that ends where it starts has no extent.
            // With equal flags, the way there and the way back bulge to opposite sides and close
            // the ellipse.
            canvas.ArcTo(centre.x + rx, centre.y, rx, ry, false, false);
            canvas.ArcTo(centre.x - rx, centre.y, rx, ry, false, false);
            canvas.ClosePath();
            break;
        }
        case kPathClose:
            canvas.ClosePath();
            break;
        default:
            break;
        }
    }
    // Figures added before the break are still on the canvas path, so on false the caller has to
    // discard them or they would join the next stroke.
    return !walker.Truncated();
}

// Adds the path's figures first, then sets pen and fill, then paints them in one call. A path with
// neither pen nor brush returns before touching the canvas.
void DrawPathStroke(const SkPath& path, const SymbolPlacement& placement, Canvas& canvas, const Palette& palette)
{
    const auto& pen = path.GetPen();
    const auto& brush = path.GetBrush();
    if (path.Commands().empty() || (!pen && !brush)) {
        return;
    }
    if (!AddFigures(path, placement, canvas)) {
        // A damaged path draws nothing rather than a shape its author never made.
        canvas.DrawPath(Canvas::kDiscard);
        return;
    }
    if (pen) {
        canvas.SetStrokeWidth(placement.PenPixels(pen->width));
        canvas.SetLineCap(pen->cap);
        canvas.SetLineJoin(pen->join);
        // The limit matters only for miter joins, so it is left alone for other joins and when it
        // already has the wanted value.
        if (pen->join == 1 && canvas.GetState().miterLimit != kSymbolMiterLimit) {
            canvas.SetMiterLimit(kSymbolMiterLimit);
        }
        // The alpha comes from the pen, not from the palette entry; the brush below does the same.
        const Rgba color = SymbolColor(palette, pen->color, pen->alpha);
        canvas.SetStrokeColor(color.r, color.g, color.b, color.a);
    }
    if (brush) {
        const Rgba color = SymbolColor(palette, brush->color, brush->alpha);
        canvas.SetFillColor(color.r, color.g, color.b, color.a);
    }
    // At least one of pen and brush is set here, so the last choice means a brush alone.
    canvas.DrawPath(pen && brush ? Canvas::kFillAndStroke : pen ? Canvas::kStroke : Canvas::kFill);
}

}  // namespace

// With scale 1 and 0.2 mm pixels, width 1 gives 1 * 20 * 0.05 = 1 pixel. With 0.5 mm pixels it
// would give 0.4 and is raised to 0.5.
float SymbolPlacement::PenPixels(std::uint8_t width) const noexcept
{
    return std::max(kThinnest, width * kPenUnitsPerCoordinateUnit * UnitPixels());
}

// Measures from the pivot, scales to pixels, turns, then moves to the origin. Screen y grows
// downwards, hence the minus in the second term: 100 units right of the pivot at 0.2 mm per pixel
// give f = 5 and g = 0, and with sin 1 and cos 0 the point lands 5 pixels above the origin. The
// pixel size must not be 0.
PointF TransformSymbolPoint(const SymbolPlacement& p, float x, float y) noexcept
{
    const float f = (x - p.pivotX) * p.scale * 0.01f / p.pixelSize;
    const float g = (y - p.pivotY) * p.scale * 0.01f / p.pixelSize;
    return PointF{f * p.cos + p.originX + g * p.sin, g * p.cos + p.originY - f * p.sin};
}

void TransformSymbolPoints(const SymbolPlacement& placement, std::span<const std::int16_t> coords,
                           PointF* points) noexcept
{
    // `points` needs room for half as many entries as there are coordinates; an odd value at the
    // end is ignored.
    for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
        points[i / 2] = TransformSymbolPoint(placement, coords[i], coords[i + 1]);
    }
}

// The index is taken from the table that owns the palette, not from a library passed in, so token
// and colours belong together. The entry's own alpha is replaced by the caller's.
Rgba SymbolColor(const Palette& palette, std::string_view token, std::uint8_t alpha)
{
    const ColorTable* table = palette.Owner();
    const std::int32_t index = table != nullptr ? table->IndexOf(token) : -1;
    if (index < 0 || index >= palette.Count()) {
        return Rgba{0, 0, 0, alpha};
    }
    const PaletteEntry entry = palette.Color(index);
    return Rgba{entry.r, entry.g, entry.b, alpha};
}

namespace {

// Paints a path directly and follows a symbol call into the called symbol's strokes. The casts
// rely on Kind() matching the real type of the stroke. Paths need no library; calls do.
void DrawStroke(const PresentationLibrary* library, const SymbolPlacement& placement, Canvas& canvas,
                const Stroke& stroke, const Palette& palette, int depth)
{
    if (stroke.Kind() == Stroke::kPath) {
        DrawPathStroke(static_cast<const SkPath&>(stroke), placement, canvas, palette);
        return;
    }
    // The depth check ends symbols that call themselves or each other, which would otherwise
    // recurse without end.
    if (stroke.Kind() != Stroke::kSymbolCall || library == nullptr || depth >= kMaxSymbolCallDepth) {
        return;
    }
    const auto& call = static_cast<const SkSC&>(stroke);
    const Symbol* called = library->GetSymbols().Find(call.SymbolName());
    if (called == nullptr) {
        return;
    }
    // The copy keeps scale, pixel size and rotation, so the called symbol turns with its caller.
    // Pivot and origin are both replaced: the call point is placed by the caller's pivot, and the
    // called symbol's own pivot then lands there.
    SymbolPlacement nested = placement;
    const PointF origin = TransformSymbolPoint(placement, call.X(), call.Y());
    nested.pivotX = called->PivotX();
    nested.pivotY = called->PivotY();
    nested.originX = origin.x;
    nested.originY = origin.y;
    DrawSymbol(library, nested, &canvas, called->Strokes(), &palette, depth + 1);
}

}  // namespace

// Draws in list order, so later strokes cover earlier ones. Outside callers leave `depth` at 0;
// DrawStroke raises it by one for each nested call.
void DrawSymbol(const PresentationLibrary* library, const SymbolPlacement& placement, Canvas* canvas,
                const StrokeList& strokes, const Palette* palette, int depth)
{
    if (canvas == nullptr || palette == nullptr) {
        return;
    }
    for (const auto& stroke : strokes) {
        if (stroke) {
            DrawStroke(library, placement, *canvas, *stroke, *palette, depth);
        }
    }
}

// RenderStrokes and RenderInBox both paint through this overload, so a symbol is measured with the
// same drawing that later fills its bitmap.
void DrawSymbol(const PresentationLibrary* library, const SymbolPlacement& placement, Canvas* canvas,
                std::span<const Stroke* const> strokes, const Palette* palette, int depth)
{
    if (canvas == nullptr || palette == nullptr) {
        return;
    }
    for (const Stroke* stroke : strokes) {
        if (stroke != nullptr) {
            DrawStroke(library, placement, *canvas, *stroke, *palette, depth);
        }
    }
}

}  // namespace Tavrik
