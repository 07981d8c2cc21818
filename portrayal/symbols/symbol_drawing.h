// Painting strokes of the presentation library on a canvas: point symbols, line-style pieces,
// pattern tiles or any part of one, in the colours of one palette, scaled from 0.01 mm units to
// pixels, rotated, and placed with the pivot at a given pixel.
//
// This lives beside the symbol renderer rather than with the library itself because it draws on
// the canvas, which the library's folder may not reach.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "presentation/stroke.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Canvas;
class Palette;
class PresentationLibrary;

// Where symbol coordinates land in pixels. Points are turned by the angle whose sine and cosine
// are given: positive angles turn counter-clockwise on the screen, so 1 mm right of the pivot
// with sin 1 and cos 0 lands 1 mm above the origin. Radii and pen widths are scaled only.
struct SymbolPlacement {
    std::int16_t pivotX = 0;
    std::int16_t pivotY = 0;
    float originX = 0;
    float originY = 0;
    float scale = 1;        // symbol scale, 1 for the nominal size
    float pixelSize = 0.2f; // millimetres per pixel
    float sin = 0;
    float cos = 1;

    // Pixels per coordinate unit (0.01 mm).
    float UnitPixels() const noexcept { return scale * 0.01f / pixelSize; }
    // Pixels of a pen width in 0.2 mm units, at least half a pixel.
    float PenPixels(std::uint8_t width) const noexcept;
};

PointF TransformSymbolPoint(const SymbolPlacement& placement, float x, float y) noexcept;
// Transforms the (x, y) pairs of `coords` into `points` (one point per pair).
void TransformSymbolPoints(const SymbolPlacement& placement, std::span<const std::int16_t> coords,
                           PointF* points) noexcept;

// The palette's colour of `token` with `alpha`; black with `alpha` for a token the palette's
// table lacks.
Rgba SymbolColor(const Palette& palette, std::string_view token, std::uint8_t alpha);

// Draws `strokes` on `canvas`. Symbol calls draw the called point symbol with its pivot at the
// transformed call point; a call chain deeper than kMaxSymbolCallDepth is cut there. A path
// stops at its first command whose coordinates are not all there. Does not save or restore
// the canvas state: the last stroke's pen and fill stay set. Nothing for a null canvas or
// palette.
void DrawSymbol(const PresentationLibrary* library, const SymbolPlacement& placement, Canvas* canvas,
                const StrokeList& strokes, const Palette* palette, int depth = 0);
// The same for strokes held elsewhere (pieces of a line style); null entries are skipped.
void DrawSymbol(const PresentationLibrary* library, const SymbolPlacement& placement, Canvas* canvas,
                std::span<const Stroke* const> strokes, const Palette* palette, int depth = 0);

}  // namespace Tavrik
