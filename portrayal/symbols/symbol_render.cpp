// The symbol renderer's measuring draw (strokes into a scratch image, trimmed to the painted
// pixels), the test for straight pen lines of line styles, and its compiled line styles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/rounding.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/symbol_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

// Room left around the strokes' computed bounds for antialiasing, miters and round caps.
constexpr std::int32_t kRenderMargin = 6;

struct FloatBox {
    float left, top, right, bottom;
};

// The pixel box that a symbol box covers once placed. Turned symbols take the circle around the
// pivot that holds every corner, since ellipses stay upright while their centres turn.
FloatBox PlacedBox(const SymbolPlacement& placement, const SymbolBox& box)
{
    const float xs[] = {static_cast<float>(box.left), static_cast<float>(box.right)};
    const float ys[] = {static_cast<float>(box.top), static_cast<float>(box.bottom)};
    if (placement.sin == 0 && placement.cos == 1) {
        const PointF topLeft = TransformSymbolPoint(placement, xs[0], ys[0]);
        const PointF bottomRight = TransformSymbolPoint(placement, xs[1], ys[1]);
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    float radius = 0;
    for (float x : xs) {
        for (float y : ys) {
            radius = std::max(radius, std::hypot(x - placement.pivotX, y - placement.pivotY));
        }
    }
    radius *= placement.UnitPixels();
    return {placement.originX - radius, placement.originY - radius, placement.originX + radius,
            placement.originY + radius};
}

// Makes `rect` of a locked image transparent black again.
void ClearRect(const ImageLock& lock, const PixelRect& rect)
{
    const std::size_t bytes = static_cast<std::size_t>(rect.right - rect.left) * 4;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        std::memset(lock.Data() + static_cast<std::size_t>(y) * lock.Stride() + static_cast<std::size_t>(rect.left) * 4, 0,
                    bytes);
    }
}

}  // namespace

PixelRect SymbolRenderer::RenderSymbol(std::int16_t pivotX, std::int16_t pivotY, float originX, float originY,
                                       const StrokeList& strokes, float sin, float cos)
{
    std::vector<const Stroke*> pointers;
    pointers.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        pointers.push_back(stroke.get());
    }
    return RenderStrokes(pivotX, pivotY, originX, originY, pointers, sin, cos);
}

PixelRect SymbolRenderer::RenderStrokes(std::int16_t pivotX, std::int16_t pivotY, float originX, float originY,
                                        std::span<const Stroke* const> strokes, float sin, float cos)
{
    if (library_ == nullptr || palette_ == nullptr) {
        return {};
    }
    Tavrik::SymbolBox bounds;
    bool first = true;
    for (const Stroke* stroke : strokes) {
        if (stroke == nullptr) {
            continue;
        }
        const Tavrik::SymbolBox box = stroke->DrawnBounds(library_);
        if (first) {
            bounds = box;
            first = false;
        } else {
            bounds = {std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                      std::max(bounds.right, box.right), std::max(bounds.bottom, box.bottom)};
        }
    }
    SymbolPlacement placement{pivotX, pivotY, originX, originY, symbolScale_, pixelSizeMm_, sin, cos};
    const FloatBox placed = PlacedBox(placement, bounds);
    const float limit = static_cast<float>(kMaxRenderPixels);
    const float spanX = placed.right - placed.left;
    const float spanY = placed.bottom - placed.top;
    if (!(spanX < limit) || !(spanY < limit) || !(std::fabs(placed.left) < 1e7f) || !(std::fabs(placed.top) < 1e7f)) {
        return {};
    }
    // The image's top-left pixel in the caller's frame.
    const std::int32_t imageLeft = static_cast<std::int32_t>(std::floor(placed.left)) - kRenderMargin;
    const std::int32_t imageTop = static_cast<std::int32_t>(std::floor(placed.top)) - kRenderMargin;
    const std::int32_t width = static_cast<std::int32_t>(std::ceil(placed.right)) + kRenderMargin + 1 - imageLeft;
    const std::int32_t height = static_cast<std::int32_t>(std::ceil(placed.bottom)) + kRenderMargin + 1 - imageTop;
    if (!GrowScratch(width, height)) {
        return {};
    }
    Canvas canvas;
    if (!canvas.BeginImage(*scratch_)) {
        return {};
    }
    canvas.BeginDraw();
    canvas.Save();
    canvas.PushClip(RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    placement.originX = originX - static_cast<float>(imageLeft);
    placement.originY = originY - static_cast<float>(imageTop);
    Tavrik::DrawSymbol(library_, placement, &canvas, strokes, palette_);
    canvas.Restore();
    canvas.EndDraw();
    canvas.ReleaseTarget();

    ImageLock lock;
    PixelRect painted;
    if (!lock.Lock(scratch_.get())) {
        scratch_.reset();  // its pixels are unknown now: the next call starts on a new one
        return {};
    }
    if (!lock.FindContentBounds(Rgba{0, 0, 0, 0}, width, height, painted)) {
        return {};
    }
    ClearRect(lock, painted);
    return PixelRect{painted.left + imageLeft, painted.top + imageTop, painted.right + imageLeft,
                     painted.bottom + imageTop};
}

// The scratch is all transparent between calls and only grows: a symbol is drawn clipped to its
// top-left corner and its painted rectangle cleared again after measuring. Making and clearing a
// new image per symbol cost a new process's first frame about 25 ms for 370 symbols.
bool SymbolRenderer::GrowScratch(std::int32_t width, std::int32_t height)
{
    if (scratch_ && scratch_->HasBitmap() && scratch_->Width() >= width && scratch_->Height() >= height) {
        return true;
    }
    auto grown = std::make_unique<Image>();
    const std::int32_t oldWidth = scratch_ ? scratch_->Width() : 0;
    const std::int32_t oldHeight = scratch_ ? scratch_->Height() : 0;
    if (!grown->Create(std::max(width, oldWidth), std::max(height, oldHeight))) {
        return false;
    }
    scratch_ = std::move(grown);
    return true;
}

HorizontalPenLine SymbolRenderer::IsHorizontalPenLine(const Linestyle& style, const SkPath& path) const
{
    HorizontalPenLine result;
    if (library_ == nullptr || !path.GetPen() || path.GetBrush()) {
        return result;
    }
    const SymbolPlacement placement{style.PivotX(), style.PivotY(), 0, 0, symbolScale_, pixelSizeMm_, 0, 1};
    PathWalker walker(path.Commands(), path.Coordinates());
    PathCommand command;
    bool moved = false;
    float rowY = 0;
    while (walker.Next(command)) {
        if (command.op == kPathMove && !moved) {
            moved = true;
            rowY = TransformSymbolPoint(placement, command.coords[0], command.coords[1]).y;
            continue;
        }
        if (command.op != kPathLine || !moved) {
            return result;
        }
        for (std::size_t i = 0; i + 1 < command.coords.size(); i += 2) {
            if (TransformSymbolPoint(placement, command.coords[i], command.coords[i + 1]).y != rowY) {
                return result;
            }
        }
    }
    if (!moved || walker.Truncated()) {
        return result;
    }
    result.horizontal = true;
    result.pen = &*path.GetPen();
    result.offset = -RoundToInt(rowY);
    return result;
}

const LinestyleLayout* SymbolRenderer::LinestyleLayoutAt(std::int32_t index)
{
    if (library_ == nullptr) {
        return nullptr;
    }
    const Linestyle* style = library_->GetLinestyles().LinestyleAt(index);
    if (style == nullptr) {
        return nullptr;
    }
    auto& layout = layouts_[index];
    if (!layout) {
        layout = std::make_unique<LinestyleLayout>();
        layout->Build(this, style);
    }
    return layout.get();
}

}  // namespace Tavrik
