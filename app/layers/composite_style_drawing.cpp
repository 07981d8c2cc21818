/*
 * Picks the drawing by an instruction's numeric type and casts the base reference to the class
 * that goes with it, unchecked, so number and class must agree in every branch. Lines and patterns
 * go through the renderer, the plain area fill straight to the canvas. StyleReachPixels bounds
 * what that drawing paints, and CorrectionBands sorts paths into bands by the bound, so a wider
 * stroke or a new case in the drawing needs a matching change there.
 */
#include "app/layers/composite_style_drawing.h"

#include <algorithm>
#include <cmath>

#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

// Writes the outputs only when it returns true; otherwise they keep what the caller put in them.
bool PointSymbol(const InstBS& instruction, std::int32_t& symbol, std::uint16_t& rotation)
{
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

void DrawStyleInstruction(SymbolRenderer& renderer, Canvas& canvas, const InstBS& instruction, const IntPoint* points,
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
        // Skips this instruction alone: the rest of the style is still drawn on an open line.
        if (!area) break;
        const auto& fill = static_cast<const InstAC&>(instruction);
        const Rgba colour = renderer.PaletteColor(fill.color);
        canvas.SetFillColor(colour.r, colour.g, colour.b, fill.alpha);
        canvas.SetStrokeColor(colour.r, colour.g, colour.b, fill.alpha);
        // The border has the fill's colour and opacity; StyleReachPixels repeats its width as a
        // constant.
        canvas.SetStrokeWidth(2);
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

void DrawStyleInstructions(SymbolRenderer& renderer, Canvas& canvas, const InstList& instructions,
                           const IntPoint* points, std::int32_t count, bool area)
{
    for (const auto& instruction : instructions) {
        if (instruction != nullptr) DrawStyleInstruction(renderer, canvas, *instruction, points, count, area);
    }
}

std::int32_t StyleReachPixels(const SymbolRenderer& renderer, const InstList& instructions, float miterLimit)
{
    // A stroke reaches half its width beyond its line, a square cap at a slant up to a whole
    // width, a miter join (only SL asks for one) up to the miter limit times the half width.
    // Antialiasing touches one more pixel on each side.
    float reach = 0;
    for (const auto& instruction : instructions) {
        if (instruction == nullptr) continue;
        switch (instruction->type) {
        case 9:
            reach = std::max(reach, renderer.LineWidthPixels(static_cast<const InstLS&>(*instruction).width));
            break;
        case 15: {
            const auto& line = static_cast<const InstSL&>(*instruction);
            const float width = renderer.LineWidthPixels(line.width);
            // With a width of 4 and a miter limit of 10 a mitered line reaches 4 / 2 * 10 = 20
            // pixels, any other join 4. The floor of 2 keeps the mitered reach from falling below
            // the full width that a slanted cap may need.
            reach = std::max(reach, line.join == 1 ? width / 2 * std::max(2.0f, miterLimit) : width);
            break;
        }
        case 11: reach = std::max(reach, 2.0f); break;  // the fill's own border
        // One instruction without a bound leaves the whole style without one; FindReaches then
        // counts the path on every row of the frame.
        case 10: return -1;
        default: break;
        }
    }
    reach += 2;
    // The range is tested before the cast, as converting an infinite or too large float to an
    // integer is undefined.
    return std::isfinite(reach) && reach < 1e6f ? static_cast<std::int32_t>(std::ceil(reach)) : -1;
}

}  // namespace Tavrik
