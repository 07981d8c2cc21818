// The symbol renderer: draws S-52 point symbols, lines and area fills of the presentation
// library in the colours of the current colour scheme.
//
// This file holds the renderer's state: the library and palette it draws with (neither owned),
// its symbol scale and pixel size, the dash and dot lengths derived from them, and its caches of
// rendered point-symbol bitmaps. Every effective change of library, palette, scale or pixel size clears
// the caches, because a cached bitmap carries the colours and the size of its making.
//
// One renderer is global, `g_symbolRenderer`, made by the engine start for the render thread;
// its state changes only from display-setting updates inside UpdateAndRedrawAll (render thread
// paused). Threads that draw tiles beside the render thread draw with renderers of their own,
// matched to it before each frame (`g_threadRenderer`, through DrawingRenderer); a bitmap one of
// them lacks it first looks for in the engine's SymbolBitmapStore, where each leaves what it
// renders. Style pickers
// and list rows make short-lived renderers of their own on the UI thread.
// A renderer has no lock: one thread uses it at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/int_geometry.h"

#include "portrayal/symbols/symbol_bitmap_store.h"
#include "portrayal/tiles/bitmap_cache.h"
#include "presentation/stroke.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Canvas;
class Image;
class InstDIR;
class InstSEC;
class LinestyleRun;
class Linestyle;
class LinestyleLayout;
class Palette;
class PresentationLibrary;

// What IsHorizontalPenLine finds: a path that is one straight horizontal pen line, its pen,
// and its distance above the line being styled in whole pixels.
struct HorizontalPenLine {
    bool horizontal = false;
    const SkPath::Pen* pen = nullptr;
    std::int32_t offset = 0;
};

// Pixel rectangle outside which the renderer draws nothing; the render passes set it directly.
struct ClipRect {
    std::int32_t left = -32768;
    std::int32_t top = -32768;
    std::int32_t right = 32767;
    std::int32_t bottom = 32767;
};

// Largest side of the scratch image RenderSymbol draws into. Real symbols are a few hundred
// pixels at the largest scales; the limit keeps a damaged library (coordinates at the ends of
// their range, an absurd scale) from asking for gigabytes.
inline constexpr std::int32_t kMaxRenderPixels = 2048;

// Scheme id that unbinds the palette.
inline constexpr std::uint8_t kNoPaletteScheme = 255;

class SymbolRenderer {
public:
    // Symbol scale 1.0, pixel size 0.2 mm, no library or palette, no caches; metrics computed.
    SymbolRenderer();
    ~SymbolRenderer();
    SymbolRenderer(const SymbolRenderer&) = delete;
    SymbolRenderer& operator=(const SymbolRenderer&) = delete;

    // Takes up the engine's current state: `g_presentationLibrary` (keeping the scheme of the
    // palette in use), `g_pixelSizeMm`, and the symbol ratio and colour scheme of the display
    // settings. True when a palette is in use afterwards.
    bool Refresh();
    // Binds the palette of a colour scheme: kNoPaletteScheme unbinds it; a scheme the colour
    // table lacks falls back to scheme 0; nothing happens without a library or when the palette
    // in use already has the scheme.
    void SelectPalette(std::uint8_t scheme);
    // Ignored within 1e-6 of the current size, within 1e-6 of 0, and when not finite.
    void SetPixelSize(float mm);
    // Takes a new symbol scale when it differs from the current one by more than 1e-6 (and is
    // finite), then recomputes the metrics and clears the caches.
    void SetSymbolScale(float scale);
    // Takes the library, palette, symbol scale and pixel size of `source` exactly, clearing the
    // caches when any differs, and its clip rectangle and pattern origin: a renderer that then
    // draws what `source` would, for another thread.
    void MatchSettings(const SymbolRenderer& source);
    // Makes the renderer look in `store` (not owned; null for none) for a bitmap it lacks before
    // rendering it, and leave there what it renders; MatchSettings passes the store on.
    void ShareBitmapsThrough(SymbolBitmapStore* store) noexcept { sharedBitmaps_ = store; }
    // The settings its bitmaps are made with.
    SymbolBitmapSettings BitmapSettings() const noexcept;
    // Drops every cached bitmap and remembered box; the next draw renders them again.
    void ClearCaches() noexcept;
    // Dash 3.6 mm, dash gap 1.8 mm, dot 0.6 mm and dot gap 1.2 mm at the symbol scale, in whole
    // pixels rounded up; 6, 3, 1 and 2 pixels when the dot would be 0 or less.
    void UpdateMetrics() noexcept;

    // The point-symbol cache, made on first use.
    BitmapCache& SymbolCache();

    // --- Binding: drawing operations draw nothing while no canvas is bound.
    // Binds `canvas` (null is ignored) with flat caps and rounded joins; binding again is allowed.
    void BeginDraw(Canvas* canvas);
    void EndDraw() noexcept;
    Canvas* BoundCanvas() const noexcept { return canvas_; }

    // --- Point symbols (rotation: whole degrees, counter-clockwise on the screen).
    // Draws the symbol with its pivot at (x, y), rendering and caching it on a miss; the cache
    // entry, or null for an index the library lacks or a symbol that inks nothing.
    const CachedBitmap* DrawSymbol(std::int32_t index, std::int32_t x, std::int32_t y, std::uint16_t rotation);
    // DrawSymbol at an S-52 angle (clockwise from north).
    void DrawSymbolClockwise(std::int32_t x, std::int32_t y, std::int32_t index, double angle);
    // The inked box of a symbol at a rotation, relative to its pivot; `keepImage` caches the
    // bitmap made for it. False for a missing or empty symbol.
    bool SymbolBox(std::int32_t index, std::uint16_t rotation, BitmapBox& box, bool keepImage);
    void BlitSymbol(std::int32_t x, std::int32_t y, const CachedBitmap* entry);
    // The palette colour at a colour index; transparent black outside the palette or without one.
    Rgba PaletteColor(std::int32_t index) const noexcept;
    // The palette colour of a colour token; transparent black when the token or palette is missing.
    Rgba TokenColor(std::string_view token) const noexcept;

    // --- Lines (points in pixels, clipped to clipRect).
    void StrokePoints(const IntPoint* points, std::int32_t count);
    void DrawClippedPolyline(const IntPoint* points, std::int32_t count);
    void DrawDashedPolyline(const IntPoint* points, std::int32_t count, std::int32_t on, std::int32_t off);
    void DrawPolyline(const IntPoint* points, std::int32_t count, float width, Rgba color, std::int32_t cap,
                      std::int32_t join);
    // S-52 simple lines: style 0 solid, 1 dashed, other values dotted.
    void DrawSimpleLine(const IntPoint* points, std::int32_t count, std::uint8_t style, float width, Rgba color);
    void DrawSimpleLines(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                         std::uint8_t style, float width, Rgba color);
    // S-52 complex lines: periods of the compiled line style laid along the polyline.
    void DrawComplexLine(const IntPoint* points, std::int32_t count, std::int32_t styleIndex);
    void DrawComplexLines(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                          std::int32_t styleIndex);
    // Width in pixels of a line of `width` units of 0.25 mm at the symbol scale, at least half a pixel.
    float LineWidthPixels(float width) const noexcept;

    // --- Areas (rings in pixels).
    void FillPolygon(const IntPoint* points, std::int32_t count, Rgba color);
    void FillPolygonRings(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount, Rgba color);
    void FillPattern(const IntPoint* points, std::int32_t count, std::int32_t patternIndex);
    void FillPatternRings(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount,
                          std::int32_t patternIndex);
    // Sets the canvas's fill brush to the pattern's tile for an area of that pixel box; false
    // when the pattern cannot be prepared (the area is then not filled).
    bool SetPatternBrush(std::int32_t patternIndex, const IntRect& box);
    const CachedBitmap* PatternSymbolImage(std::int32_t patternIndex);

    // Draws `strokes` (pivot at the origin, turned by sin and cos) into a scratch image and
    // returns the box of the pixels painted, right and bottom exclusive, in the frame where the
    // pivot lies at (originX, originY). (0, 0, 0, 0) without a library or palette, when nothing
    // was painted, or when the drawing would need an image larger than kMaxRenderPixels a side.
    PixelRect RenderSymbol(std::int16_t pivotX, std::int16_t pivotY, float originX, float originY,
                           const StrokeList& strokes, float sin, float cos);
    PixelRect RenderStrokes(std::int16_t pivotX, std::int16_t pivotY, float originX, float originY,
                            std::span<const Stroke* const> strokes, float sin, float cos);
    // Whether `path` of `style` is a single straight horizontal pen line: a pen and no brush, one
    // M followed only by L commands, every point on the M point's row.
    HorizontalPenLine IsHorizontalPenLine(const Linestyle& style, const SkPath& path) const;
    // The compiled form of the line style at `index` of the bound library, built on first use
    // and kept until the caches are cleared; null for an index the library lacks.
    const LinestyleLayout* LinestyleLayoutAt(std::int32_t index);

    const PresentationLibrary* Library() const noexcept { return library_; }
    const Palette* CurrentPalette() const noexcept { return palette_; }
    float SymbolScale() const noexcept { return symbolScale_; }
    float PixelSize() const noexcept { return pixelSizeMm_; }
    std::int32_t DashLength() const noexcept { return dashLength_; }
    std::int32_t DashGap() const noexcept { return dashGap_; }
    std::int32_t DotLength() const noexcept { return dotLength_; }
    std::int32_t DotGap() const noexcept { return dotGap_; }

    ClipRect clipRect;
    // Pixel origin of area patterns, set by the tile pass so that patterns continue across tiles.
    std::int64_t patternOriginX = 0;
    std::int64_t patternOriginY = 0;

private:
    // The palette of `scheme` in the bound library, else that of scheme 0 unless `scheme` is 0.
    const Palette* PaletteOf(std::uint8_t scheme) const;
    // Renders strokes about a pivot into a bitmap of exactly `box`.
    std::shared_ptr<const Image> RenderInBox(std::int16_t pivotX, std::int16_t pivotY, const PixelRect& box,
                                             std::span<const Stroke* const> strokes, float sin, float cos);
    // Renders strokes (measuring them first unless a box is remembered) and caches the result;
    // a copy of the bitmap another renderer left in the shared store instead, when there is one.
    const CachedBitmap* RenderAndCache(BitmapCache& cache, SymbolBitmapKind kind, std::uint64_t key,
                                       const std::optional<BitmapBox>& remembered, std::int16_t pivotX,
                                       std::int16_t pivotY, std::span<const Stroke* const> strokes, float sin,
                                       float cos);
    void StrokeFloatPoints(const PointF* points, std::size_t count);
    void StrokeLineStyle(const IntPoint* points, std::int32_t count, const LinestyleLayout& layout,
                         std::int32_t styleIndex);
    void DrawLinestylePeriod(std::int32_t styleIndex);
    const CachedBitmap* DrawLinestyleSymbol(const LinestyleLayout& layout, std::int32_t styleIndex,
                                            std::size_t item, std::int32_t x, std::int32_t y, std::uint16_t rotation);
    void AddRingsToPath(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount, IntRect* box);

    struct PatternBrush {
        std::int32_t index = -1;
        std::int32_t width = 0;
        std::int32_t height = 0;
        float offsetX = 0;
        float offsetY = 0;
    };

    Canvas* canvas_ = nullptr;
    std::unique_ptr<PatternBrush> patternBrush_;
    std::unique_ptr<BitmapCache> linestyleCache_;
    std::unique_ptr<BitmapCache> patternCache_;
    std::unique_ptr<LinestyleRun> run_;
    SymbolBitmapStore* sharedBitmaps_ = nullptr;

    const PresentationLibrary* library_ = nullptr;
    const Palette* palette_ = nullptr;
    float symbolScale_ = 1.0f;
    float pixelSizeMm_ = 0.2f;
    std::int32_t dashLength_ = 0;
    std::int32_t dashGap_ = 0;
    std::int32_t dotLength_ = 0;
    std::int32_t dotGap_ = 0;
    // The line-style and pattern caches join this one with line and area rendering.
    std::unique_ptr<BitmapCache> symbolCache_;
    std::map<std::int32_t, std::unique_ptr<LinestyleLayout>> layouts_;
    // The scratch at least `width` x `height`, kept when it is; false when it cannot be made.
    bool GrowScratch(std::int32_t width, std::int32_t height);
    // The run of points DrawClippedPolyline and DrawDashedPolyline stroke piece by piece, kept
    // so that drawing a line allocates nothing.
    std::vector<PointF> strokeRun_;
    // The scratch image that RenderStrokes draws into, kept between calls, all transparent
    // between them and never smaller than the largest symbol drawn so far.
    std::unique_ptr<Image> scratch_;
};

// The render thread's renderer: made by the engine start, deleted by its shut-down; null outside.
extern SymbolRenderer* g_symbolRenderer;
// The renderer of a thread that draws tiles beside the render thread, set by the tile workers
// for their own thread; null on every other thread.
extern thread_local SymbolRenderer* g_threadRenderer;

// The renderer the calling thread draws with: its own while it draws tiles beside the render
// thread, else g_symbolRenderer.
inline SymbolRenderer* DrawingRenderer() noexcept {
    return g_threadRenderer != nullptr ? g_threadRenderer : g_symbolRenderer;
}

// With DrawingRenderer(): every glyph of a sounding (or any symbol list) unrotated at one point.
void DrawSymbolsAt(const std::vector<std::int16_t>& symbols, std::int32_t x, std::int32_t y);
// A light's direction ray and sector legs and arc, at the light's screen position.
void DrawLightDirection(std::int32_t x, std::int32_t y, const InstDIR& direction);
void DrawLightSector(std::int32_t x, std::int32_t y, const InstSEC& sector);

}  // namespace Tavrik
