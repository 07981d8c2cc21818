#include "app/layers/composite_style_drawing.h"

#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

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
        if (!area) break;
        const auto& fill = static_cast<const InstAC&>(instruction);
        const Rgba colour = renderer.PaletteColor(fill.color);
        canvas.SetFillColor(colour.r, colour.g, colour.b, fill.alpha);
        canvas.SetStrokeColor(colour.r, colour.g, colour.b, fill.alpha);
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

}  // namespace Tavrik
