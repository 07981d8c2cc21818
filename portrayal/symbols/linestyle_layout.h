// The compiled, pixel form of one complex line style for the symbol renderer's current symbol
// scale, pixel size and palette.
//
// A line style is drawn by repeating its strokes along a polyline. The layout splits the strokes
// into straight horizontal pen lines (path items, drawn as offset polylines that follow the line)
// and groups of the other strokes (symbol groups, drawn as images turned along the line), each
// with its start and end along one repetition in whole pixels, and fixes the repetition's length
// (`period`). Distances count from the start of the repetition, which is the smaller of the
// style's pivot and its leftmost piece.
//
// The layout owns its items; the items point at strokes of the line style, which stay owned by
// the presentation library and must outlive the layout. The renderer discards its layouts when
// the scale, pixel size or palette changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Linestyle;
class Stroke;
class SymbolRenderer;

class LinestyleItem {
public:
    enum : std::uint8_t { kPathItem = 1, kSymbolGroup = 2 };

    virtual ~LinestyleItem() = default;

    std::uint8_t kind = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;

protected:
    explicit LinestyleItem(std::uint8_t itemKind) noexcept : kind(itemKind) {}
};

// A straight horizontal pen line of the style.
class LinestylePathItem final : public LinestyleItem {
public:
    LinestylePathItem() noexcept : LinestyleItem(kPathItem) {}

    Rgba color;          // all 0 when the renderer has no palette
    float width = 1.0f;  // pixels, at least 0.5
    std::uint8_t cap = 1;
    std::uint8_t join = 0;
    // Distance from the styled line in pixels, positive when the piece lies above it.
    std::int32_t offset = 0;
};

// Strokes drawn together as one image.
class LinestyleSymbolItem final : public LinestyleItem {
public:
    LinestyleSymbolItem() noexcept : LinestyleItem(kSymbolGroup) {}

    // Sets `color` from the style: the last pen (or brush of a path without a pen) met walking
    // all its strokes, called point symbols included. Nothing without a palette or library.
    void TakeColour(const SymbolRenderer& renderer, const Linestyle& style);

    std::vector<const Stroke*> strokes;
    Rgba color;
    bool covered = false;  // some path item spans the whole group
};

// A piece of a line style waiting to be grouped: the stroke and its interval along the line.
struct PendingPiece {
    const Stroke* stroke = nullptr;
    std::int32_t left = 0;
    std::int32_t right = 0;
};

// Groups pieces whose intervals overlap or touch: each group starts with the first piece left
// and takes, in one pass over the rest in order, every piece touching its interval so far. A
// piece passed over is not looked at again in that pass, even when the widened interval would
// reach it. Returns the groups as lists of indices into `pieces`, in the order taken.
std::vector<std::vector<std::size_t>> GroupPieces(const std::vector<PendingPiece>& pieces);

class LinestyleLayout {
public:
    LinestyleLayout() = default;
    LinestyleLayout(const LinestyleLayout&) = delete;
    LinestyleLayout& operator=(const LinestyleLayout&) = delete;

    // Empties the layout and compiles `style` with the renderer's library, palette, scale and
    // pixel size, measuring each piece by rendering it.
    void Build(SymbolRenderer* renderer, const Linestyle* style);
    void Clear() noexcept;

    std::int32_t extent = 0;  // how far from the line any piece may reach, in pixels
    std::int32_t start = 0;
    std::int32_t period = 0;  // pixels per repetition; 0 draws nothing
    const Linestyle* style = nullptr;
    std::vector<std::unique_ptr<LinestylePathItem>> pathItems;
    std::vector<std::unique_ptr<LinestyleSymbolItem>> symbolGroups;

private:
    void TakeInterval(std::int32_t left, std::int32_t right, bool& firstPiece) noexcept;
};

}  // namespace Tavrik
