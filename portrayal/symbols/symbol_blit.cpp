// Point symbols of the symbol renderer: rendered once per symbol and rotation into a bitmap of
// exactly their inked box, cached, and copied onto the bound canvas.
#include <cmath>

#include "portrayal/symbols/symbol_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/instruction.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Packs the rotation above the low 16 bits of the index: index 5 turned by 90 gives 90 * 65536 + 5
// = 5898245. DrawSymbol and SymbolBox must build the key the same way, or a bitmap cached by one
// would be missed by the other.
std::uint64_t PointSymbolKey(std::int32_t index, std::uint16_t rotation) noexcept {
    return (static_cast<std::uint64_t>(rotation) << 16) | static_cast<std::uint16_t>(index);
}

// Turns whole degrees into sine and cosine. Rotation 0 skips the trigonometry and yields exactly 0
// and 1, the values PlacedBox compares against to take the tight box instead of a circle around
// the pivot.
void RotationOf(std::uint16_t rotation, float& sin, float& cos) noexcept {
    if (rotation == 0) {
        sin = 0.0f;
        cos = 1.0f;
        return;
    }
    const float radians = static_cast<float>(rotation * 0.017453292519943295);
    sin = std::sin(radians);
    cos = std::cos(radians);
}

// The pointers are borrowed: they hold only while the symbol's own stroke list lives. Null strokes
// are carried over, since measuring and drawing both skip them.
std::vector<const Stroke*> StrokePointers(const StrokeList& strokes) {
    std::vector<const Stroke*> pointers;
    pointers.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        pointers.push_back(stroke.get());
    }
    return pointers;
}

// Narrows each edge to 16 bits, so every edge has to lie within -32768 to 32767. The edges are
// relative to the pivot, not to the canvas.
BitmapBox ToBitmapBox(const PixelRect& rect) noexcept {
    return {static_cast<std::int16_t>(rect.left), static_cast<std::int16_t>(rect.top),
            static_cast<std::int16_t>(rect.right), static_cast<std::int16_t>(rect.bottom)};
}

// Right and bottom are exclusive, so a box from 3 to 3 holds no pixel. The rectangle RenderStrokes
// returns when it fails counts as empty too.
bool IsEmpty(const PixelRect& rect) noexcept { return rect.right <= rect.left || rect.bottom <= rect.top; }

// A bitmap of the pixels of `source`, for one thread to draw while others read the original.
std::shared_ptr<const Image> CopyOf(const Image& source) {
    auto copy = std::make_shared<Image>();
    if (!copy->Create(source.Width(), source.Height()) || !copy->CopyPixelsFrom(source)) {
        return nullptr;
    }
    return copy;
}

}  // namespace

// Binds the canvas that BlitSymbol copies to until EndDraw. A null canvas returns before anything
// changes, so one bound earlier stays bound.
void SymbolRenderer::BeginDraw(Canvas* canvas) {
    if (canvas == nullptr) {
        return;
    }
    // The pattern brush does not carry over from one bound canvas to the next; EndDraw drops it as
    // well.
    patternBrush_.reset();
    canvas_ = canvas;
    canvas_->SetLineCap(0);
    canvas_->SetLineJoin(2);
}

// After this BlitSymbol returns at once, but measuring and caching still work, because they draw
// on canvases of their own.
void SymbolRenderer::EndDraw() noexcept {
    patternBrush_.reset();
    canvas_ = nullptr;
}

// An index outside the palette, such as -1, gives fully transparent black rather than an error.
Rgba SymbolRenderer::PaletteColor(std::int32_t index) const noexcept {
    if (palette_ == nullptr || index < 0 || index >= palette_->Count()) {
        return Rgba{0, 0, 0, 0};
    }
    const PaletteEntry entry = palette_->Color(index);
    return Rgba{entry.r, entry.g, entry.b, entry.a};
}

// Looks the token up in the library's table. A token without a usable index comes out transparent
// here, while SymbolColor gives black with the stroke's alpha.
Rgba SymbolRenderer::TokenColor(std::string_view token) const noexcept {
    if (library_ == nullptr) {
        return Rgba{0, 0, 0, 0};
    }
    return PaletteColor(library_->GetColorTable().IndexOf(token));
}

// Draws the strokes into a new image exactly as large as `box`, which has to come from measuring
// the same strokes with the same rotation and settings; ink outside it would be cut off. Null when
// the image or its canvas cannot be set up.
std::shared_ptr<const Image> SymbolRenderer::RenderInBox(std::int16_t pivotX, std::int16_t pivotY,
                                                         const PixelRect& box,
                                                         std::span<const Stroke* const> strokes, float sin,
                                                         float cos) {
    auto image = std::make_shared<Image>();
    if (!image->Create(box.right - box.left, box.bottom - box.top)) {
        return nullptr;
    }
    // A canvas of its own keeps the pens and fills that the strokes leave set away from the bound
    // canvas.
    Canvas canvas;
    if (!canvas.BeginImage(*image)) {
        return nullptr;
    }
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 0);
    // Shifts the pivot so that the box's corner falls on pixel 0, 0. A box from -5, -8 to 7, 4
    // makes a 12 by 12 image with the pivot at 5, 8; BlitSymbol adds -5 and -8 back.
    const SymbolPlacement placement{pivotX, pivotY, static_cast<float>(-box.left), static_cast<float>(-box.top),
                                    symbolScale_, pixelSizeMm_, sin, cos};
    // The qualified name is needed: inside the class a plain DrawSymbol finds the member, which
    // hides the free function.
    Tavrik::DrawSymbol(library_, placement, &canvas, strokes, palette_);
    canvas.EndDraw();
    canvas.ReleaseTarget();
    return image;
}

// Library and palette are compared by address, so renderers share bitmaps when they point to the
// same objects, not merely to equal ones.
SymbolBitmapSettings SymbolRenderer::BitmapSettings() const noexcept {
    return SymbolBitmapSettings{library_, palette_, symbolScale_, pixelSizeMm_};
}

// Fills the cache after a miss, trying the cheapest source first: a copy from the shared store,
// then a render into the remembered box, then a measuring draw followed by that render. Null means
// that nothing was inked or a step failed, and then nothing is inserted.
const CachedBitmap* SymbolRenderer::RenderAndCache(BitmapCache& cache, SymbolBitmapKind kind, std::uint64_t key,
                                                   const std::optional<BitmapBox>& remembered, std::int16_t pivotX,
                                                   std::int16_t pivotY, std::span<const Stroke* const> strokes,
                                                   float sin, float cos) {
    if (sharedBitmaps_ != nullptr) {
        const CachedBitmap shared = sharedBitmaps_->Find(BitmapSettings(), kind, key);
        if (shared.bitmap != nullptr) {
            // The cache gets its own copy because other threads may be reading the shared pixels.
            // If copying fails, the symbol is rendered below as if the store had held nothing.
            if (auto copy = CopyOf(*shared.bitmap)) {
                return cache.Insert(key, shared.box, std::move(copy));
            }
        }
    }
    PixelRect box;
    // A remembered box saves the measuring draw, so the strokes are painted once instead of twice.
    if (remembered) {
        box = PixelRect{remembered->left, remembered->top, remembered->right, remembered->bottom};
    } else {
        box = RenderStrokes(pivotX, pivotY, 0, 0, strokes, sin, cos);
    }
    if (IsEmpty(box)) {
        return nullptr;
    }
    auto bitmap = RenderInBox(pivotX, pivotY, box, strokes, sin, cos);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // This has to come before the insert, which moves the bitmap away. The store receives a
    // separate copy, so no other thread reads the image this renderer draws from.
    if (sharedBitmaps_ != nullptr) {
        sharedBitmaps_->Leave(BitmapSettings(), kind, key, CachedBitmap{ToBitmapBox(box), CopyOf(*bitmap)});
    }
    return cache.Insert(key, ToBitmapBox(box), std::move(bitmap));
}

// Draws the symbol with its pivot at x, y and returns its cache entry, also when the blit was
// skipped for want of a canvas or for lying outside the clip. The library is consulted only on a
// cache miss. Null when the symbol or palette is lacking, or nothing could be rendered.
const CachedBitmap* SymbolRenderer::DrawSymbol(std::int32_t index, std::int32_t x, std::int32_t y,
                                               std::uint16_t rotation) {
    const std::uint64_t key = PointSymbolKey(index, rotation);
    std::optional<BitmapBox> remembered;
    const CachedBitmap* entry = SymbolCache().Find(key, remembered);
    if (entry == nullptr) {
        const Symbol* symbol = library_ != nullptr ? library_->GetSymbols().At(index) : nullptr;
        if (symbol == nullptr || palette_ == nullptr) {
            return nullptr;
        }
        float sin = 0;
        float cos = 1;
        RotationOf(rotation, sin, cos);
        const auto strokes = StrokePointers(symbol->Strokes());
        entry = RenderAndCache(SymbolCache(), SymbolBitmapKind::kPointSymbol, key, remembered, symbol->PivotX(),
                               symbol->PivotY(), strokes, sin, cos);
        if (entry == nullptr) {
            return nullptr;
        }
    }
    BlitSymbol(x, y, entry);
    return entry;
}

// Placement angles turn counter-clockwise, hence the reversal. Mind the order of arguments: the
// index comes third here but first in DrawSymbol, and as all are 32-bit integers a swap would
// still compile.
void SymbolRenderer::DrawSymbolClockwise(std::int32_t x, std::int32_t y, std::int32_t index, double angle) {
    DrawSymbol(index, x, y, ReverseAngle360(angle));
}

// Finds the box from the cached entry, then from a remembered box, and draws only when both are
// missing. `keepImage` matters in that last case alone: with it the bitmap is cached for a later
// draw, without it the symbol is just measured and nothing is stored.
bool SymbolRenderer::SymbolBox(std::int32_t index, std::uint16_t rotation, BitmapBox& box, bool keepImage) {
    box = BitmapBox{};
    const std::uint64_t key = PointSymbolKey(index, rotation);
    std::optional<BitmapBox> remembered;
    if (const CachedBitmap* entry = SymbolCache().Find(key, remembered)) {
        box = entry->box;
        return true;
    }
    if (remembered) {
        box = *remembered;
        return true;
    }
    const Symbol* symbol = library_ != nullptr ? library_->GetSymbols().At(index) : nullptr;
    if (symbol == nullptr) {
        return false;
    }
    float sin = 0;
    float cos = 1;
    RotationOf(rotation, sin, cos);
    const auto strokes = StrokePointers(symbol->Strokes());
    if (keepImage) {
        // No remembered box is passed, since one would have been returned above.
        const CachedBitmap* entry =
            RenderAndCache(SymbolCache(), SymbolBitmapKind::kPointSymbol, key, std::nullopt, symbol->PivotX(),
                           symbol->PivotY(), strokes, sin, cos);
        if (entry == nullptr) {
            return false;
        }
        box = entry->box;
        return true;
    }
    const PixelRect rect = RenderStrokes(symbol->PivotX(), symbol->PivotY(), 0, 0, strokes, sin, cos);
    box = ToBitmapBox(rect);
    return !IsEmpty(rect);
}

void SymbolRenderer::BlitSymbol(std::int32_t x, std::int32_t y, const CachedBitmap* entry) {
    if (canvas_ == nullptr || entry == nullptr || entry->bitmap == nullptr) {
        return;
    }
    // A bitmap wholly outside the clip rectangle is not worth a draw call.
    const std::int32_t left = x + entry->box.left;
    const std::int32_t top = y + entry->box.top;
    // Edges that merely touch count as outside. At x 100 a box from -5 to 7 covers pixels 95 to
    // 106, so a clip starting at 107 skips it.
    if (left >= clipRect.right || top >= clipRect.bottom || x + entry->box.right <= clipRect.left ||
        y + entry->box.bottom <= clipRect.top) {
        return;
    }
    canvas_->DrawImageAt(*entry->bitmap, static_cast<float>(left), static_cast<float>(top), 1.0f);
}

// All symbols share one pivot pixel and are drawn in list order, so later ones cover earlier ones.
// Without a renderer nothing is drawn.
void DrawSymbolsAt(const std::vector<std::int16_t>& symbols, std::int32_t x, std::int32_t y) {
    SymbolRenderer* renderer = DrawingRenderer();
    if (renderer == nullptr) {
        return;
    }
    for (const std::int16_t symbol : symbols) {
        renderer->DrawSymbol(symbol, x, y, 0);
    }
}

}  // namespace Tavrik
