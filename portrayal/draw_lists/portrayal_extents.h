// How far around its anchor (or its line) what an S-52 instruction or conditional procedure
// draws can reach, so that a tile also draws the parts of symbols, line styles and light sectors
// of features anchored just outside it; and the plane of boxes already occupied by placed texts
// or soundings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

class InstBS;
class SymbolRenderer;

// Pixels about an anchor: x0, y0 (minimum) and x1, y1 (maximum). Widening never shrinks it.
struct ExtentBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    void Widen(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) noexcept;
    void WidenBy(std::int32_t v) noexcept { Widen(-v, -v, v, v); }
    // The box about `anchor` in pixels.
    IntRect At(const IntPoint& anchor) const noexcept {
        return {anchor.x + x0, anchor.y + y0, anchor.x + x1, anchor.y + y1};
    }
};

// The renderer whose library, scale and pixel size the extents use; set by the tile pass. Without
// one every extent function leaves the box as it is.
extern thread_local SymbolRenderer* g_extentRenderer;
// The box about a sounding's point that covers every sounding glyph; only ever grows.
extern thread_local ExtentBox g_soundingGlyphBox;

void InstructionExtent(std::uint8_t primitive, const InstBS& instruction, ExtentBox& box);
void ConditionalExtent(std::uint8_t primitive, std::uint8_t procedure, ExtentBox& box);
void SymbolNamesExtent(std::initializer_list<const char*> names, ExtentBox& box);
void SoundingGlyphExtent(ExtentBox& box);
void SymbolIndicesExtent(const std::vector<std::int16_t>& symbols, ExtentBox& box);
std::int32_t SimpleLineHalfWidth(std::uint8_t width);

// A screen rectangle grown so that features anchored outside it by less than the extent are
// included: a negative x0 moves the right edge right, a positive x1 the left edge left, and so on.
IntRect WidenQueryRect(const IntRect& rect, const ExtentBox& box) noexcept;

// Boxes already occupied (left, top, right, bottom); touching boxes do not overlap.
class Plane {
public:
    virtual ~Plane() = default;
    bool IsFree(const IntRect& box) const noexcept;
    void Add(const IntRect& box);
    void Clear() noexcept { count_ = 0; }
    std::int32_t Count() const noexcept { return count_; }
    std::size_t Capacity() const noexcept { return values_.size(); }

private:
    std::vector<std::int32_t> values_;
    std::int32_t count_ = 0;
};

}  // namespace Tavrik
