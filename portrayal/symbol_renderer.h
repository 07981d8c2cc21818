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
// paused). Style pickers and list rows make short-lived renderers of their own on the UI thread.
// A renderer has no lock: one thread uses it at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "portrayal/bitmap_cache.h"

namespace Tavrik {

class Palette;
class PresentationLibrary;

// Pixel rectangle outside which the renderer draws nothing; the render passes set it directly.
struct ClipRect {
    std::int32_t left = -32768;
    std::int32_t top = -32768;
    std::int32_t right = 32767;
    std::int32_t bottom = 32767;
};

// Scheme id that unbinds the palette.
inline constexpr std::uint8_t kNoPaletteScheme = 255;

class SymbolRenderer {
public:
    // Symbol scale 1.0, pixel size 0.2 mm, no library or palette, no caches; metrics computed.
    SymbolRenderer();
    ~SymbolRenderer() = default;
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
    // Drops every cached bitmap and remembered box; the next draw renders them again.
    void ClearCaches() noexcept;
    // Dash 3.6 mm, dash gap 1.8 mm, dot 0.6 mm and dot gap 1.2 mm at the symbol scale, in whole
    // pixels rounded up; 6, 3, 1 and 2 pixels when the dot would be 0 or less.
    void UpdateMetrics() noexcept;

    // The point-symbol cache, made on first use.
    BitmapCache& SymbolCache();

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
};

// The render thread's renderer: made by the engine start, deleted by its shut-down; null outside.
extern SymbolRenderer* g_symbolRenderer;

}  // namespace Tavrik
