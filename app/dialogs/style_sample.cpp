// Style samples of the pickers; see style_sample.h.
#include "app/dialogs/style_sample.h"

#include <algorithm>
#include <cmath>

#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/tiles/bitmap_cache.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// The symbol and rotation of a point-symbol instruction; false for the other types.
bool PointSymbol(const InstBS& instruction, std::int32_t& symbol, std::uint16_t& rotation)
{
    // Type 3 is drawn upright and type 5 brings its own rotation, turned through ReverseAngle360
    // for the renderer. The outputs are written only when the result is true.
    if (instruction.type == 3) {
        symbol = static_cast<const InstSY&>(instruction).symbol;
        rotation = 0;
        return true;
    }
    if (instruction.type == 5) {
        const auto& rotated = static_cast<const InstSYD&>(instruction);
        symbol = rotated.symbol;
        rotation = ReverseAngle360(rotated.rotation);
        return true;
    }
    return false;
}

// Draws one instruction along the given points. `area` lets the two fills through, so a fill
// inside a line style is passed over. Point symbols and the other types fall to the default and
// draw nothing here.
void DrawAlong(SymbolRenderer& renderer, Canvas& canvas, const InstBS& instruction, const IntPoint* points,
               std::int32_t count, bool area)
{
    switch (instruction.type) {
    case 9: {  // LS
        const auto& line = static_cast<const InstLS&>(instruction);
        renderer.DrawSimpleLine(points, count, line.dash, renderer.LineWidthPixels(line.width),
                                renderer.PaletteColor(line.color));
        break;
    }
    case 10:  // LC
        renderer.DrawComplexLine(points, count, static_cast<const InstLC&>(instruction).linestyle);
        break;
    case 15: {  // SL
        const auto& line = static_cast<const InstSL&>(instruction);
        renderer.DrawPolyline(points, count, renderer.LineWidthPixels(line.width), renderer.PaletteColor(line.color),
                              line.cap, line.join);
        break;
    }
    case 11: {  // AC
        if (!area) break;
        const auto& fill = static_cast<const InstAC&>(instruction);
        const Rgba colour = renderer.PaletteColor(fill.color);
        // The palette gives only the red, green and blue; the opacity comes from the instruction,
        // for the fill and its edge alike.
        canvas.SetFillColor(colour.r, colour.g, colour.b, fill.alpha);
        canvas.SetStrokeColor(colour.r, colour.g, colour.b, fill.alpha);
        canvas.SetStrokeWidth(2);
        // The path starts at points[0] without a test, so the caller must pass at least one point.
        canvas.MoveTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y));
        for (std::int32_t i = 1; i < count; ++i) canvas.LineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
        canvas.ClosePath();
        canvas.DrawPath(Canvas::kFillAndStroke);
        break;
    }
    case 12:  // AP
        if (area) renderer.FillPattern(points, count, static_cast<const InstAP&>(instruction).pattern);
        break;
    default:
        break;
    }
}

}  // namespace

// Symbols whose box the renderer can't give are left out of the union. On false, `box` keeps
// whatever the caller had in it, so it must not be read then.
bool PointSymbolsBox(SymbolRenderer& renderer, const InstList& style, IntRect& box)
{
    bool any = false;
    for (const auto& instruction : style) {
        std::int32_t symbol = 0;
        std::uint16_t rotation = 0;
        BitmapBox symbolBox;
        if (instruction == nullptr || !PointSymbol(*instruction, symbol, rotation)) continue;
        if (!renderer.SymbolBox(symbol, rotation, symbolBox, true)) continue;
        const IntRect next{symbolBox.left, symbolBox.top, symbolBox.right, symbolBox.bottom};
        // The first box replaces the caller's value and only later ones are united with it;
        // otherwise an initial 0, 0, 0, 0 would pull the pivot into the union. Boxes (-4, -4, 4,
        // 4) and (0, -10, 6, 2) give (-4, -10, 6, 4).
        box = any ? IntRect{std::min(box.minX, next.minX), std::min(box.minY, next.minY), std::max(box.maxX, next.maxX),
                            std::max(box.maxY, next.maxY)}
                  : next;
        any = true;
    }
    return any;
}

void DrawPointSymbols(SymbolRenderer& renderer, const InstList& style, float x, float y)
{
    IntRect box;
    if (!PointSymbolsBox(renderer, style, box)) return;
    // One offset serves all symbols, so they keep their places relative to each other. With the
    // union (-4, -10, 6, 4) its centre is (1, -3), and a target of (50, 30) gives dx = 49 and dy =
    // 33. Dividing by 2.0f keeps the half pixel until lround.
    const std::int32_t dx = static_cast<std::int32_t>(std::lround(x - (box.minX + box.maxX) / 2.0f));
    const std::int32_t dy = static_cast<std::int32_t>(std::lround(y - (box.minY + box.maxY) / 2.0f));
    for (const auto& instruction : style) {
        std::int32_t symbol = 0;
        std::uint16_t rotation = 0;
        if (instruction != nullptr && PointSymbol(*instruction, symbol, rotation))
            renderer.DrawSymbol(symbol, dx, dy, rotation);
    }
}

// A kind other than 1, 2 or 3 draws nothing. Instructions run in the style's order, so later ones
// paint over earlier ones.
void DrawStyleSample(SymbolRenderer& renderer, Canvas& canvas, std::uint8_t kind, const InstList& style,
                     const RectF& rect)
{
    // Leaves before BeginDraw, so an empty rectangle needs no EndDraw.
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // The casts cut off the fraction, so a right edge of 99.6 clips at 99.
    renderer.clipRect = {static_cast<std::int32_t>(rect.left), static_cast<std::int32_t>(rect.top),
                         static_cast<std::int32_t>(rect.right), static_cast<std::int32_t>(rect.bottom)};
    renderer.BeginDraw(&canvas);
    if (kind == 1) {
        DrawPointSymbols(renderer, style, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    } else if (kind == 2) {
        // Both ends share one rounded y, which keeps the line exactly horizontal.
        const std::int32_t y = static_cast<std::int32_t>(std::lround((rect.top + rect.bottom) / 2));
        const IntPoint line[2] = {{static_cast<std::int32_t>(std::lround(rect.left)), y},
                                  {static_cast<std::int32_t>(std::lround(rect.right)), y}};
        for (const auto& instruction : style) {
            if (instruction != nullptr) DrawAlong(renderer, canvas, *instruction, line, 2, false);
        }
    } else if (kind == 3) {
        // The inset comes from the height alone and is used on all four sides: a rectangle from
        // (0, 0) to (80, 40) gives h = 10 and a ring from (10, 10) to (70, 30).
        const std::int32_t h = static_cast<std::int32_t>(std::lround(rect.Height() / 4));
        const std::int32_t l = static_cast<std::int32_t>(rect.left), t = static_cast<std::int32_t>(rect.top);
        const std::int32_t r = static_cast<std::int32_t>(rect.right), b = static_cast<std::int32_t>(rect.bottom);
        // The fifth point repeats the first, so that line instructions, which draw the points as
        // an open run, close the outline too.
        const IntPoint ring[5] = {{l + h, t + h}, {r - h, t + h}, {r - h, b - h}, {l + h, b - h}, {l + h, t + h}};
        for (const auto& instruction : style) {
            if (instruction != nullptr) DrawAlong(renderer, canvas, *instruction, ring, 5, true);
        }
    }
    renderer.EndDraw();
}

}  // namespace Tavrik
