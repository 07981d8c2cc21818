// The symbol renderer's palette, scale, pixel-size and cache state.
#include "portrayal/symbols/symbol_renderer.h"

#include <cmath>

#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/linestyle_run.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Scales and sizes closer than this are the same, and a pixel size closer than this to 0 is none.
constexpr double kSameValue = 1e-6;

// Dash and dot lengths in millimetres at symbol scale 1.
constexpr float kDashMm = 3.6f;
constexpr float kDashGapMm = 1.8f;
constexpr float kDotMm = 0.6f;
constexpr float kDotGapMm = 1.2f;

// The lengths used when the scale gives no visible dot.
constexpr std::int32_t kFallbackDash = 6;
constexpr std::int32_t kFallbackDashGap = 3;
constexpr std::int32_t kFallbackDot = 1;
constexpr std::int32_t kFallbackDotGap = 2;

// Longer than any screen: a length beyond it is clamped, so an extreme ratio never overflows.
constexpr float kMaxMetricPixels = 1 << 20;

// Rounds up, so that any positive length keeps at least one pixel: 0.6 mm at 4 pixels per mm is
// 2.4 and becomes 3.
std::int32_t CeilPixels(float mm, float pixelsPerMm) noexcept {
    const float pixels = std::ceil(mm * pixelsPerMm);
    // Written as a negated comparison so that NaN enters this branch too; it gives 0, while
    // lengths that are too great give the maximum.
    if (!(pixels <= kMaxMetricPixels)) {
        return std::isnan(pixels) ? 0 : static_cast<std::int32_t>(kMaxMetricPixels);
    }
    return static_cast<std::int32_t>(pixels);
}

// Rejects NaN and infinity as well as changes within the tolerance, so that rounding noise does
// not empty the caches.
bool IsNewValue(float value, float current) noexcept {
    return std::isfinite(value) && std::fabs(static_cast<double>(value) - static_cast<double>(current)) > kSameValue;
}

}  // namespace

SymbolRenderer* g_symbolRenderer = nullptr;
// Each thread has its own copy of this pointer, null until that thread sets it.
thread_local SymbolRenderer* g_threadRenderer = nullptr;

// Sets the dash and dot lengths from the initial scale and pixel size, so they are usable before
// the first Refresh.
SymbolRenderer::SymbolRenderer() { UpdateMetrics(); }

SymbolRenderer::~SymbolRenderer() = default;

// Brings the renderer in line with the global library and display settings; each setter clears the
// caches only if its value really changes. False means there is no palette to draw with.
bool SymbolRenderer::Refresh() {
    if (g_presentationLibrary != library_) {
        // The scheme is read before the library changes, so that the same scheme can be looked up
        // in the new one.
        const std::uint8_t scheme = palette_ != nullptr ? palette_->SchemeId() : 0;
        ClearCaches();
        library_ = g_presentationLibrary;
        palette_ = PaletteOf(scheme);
    }
    SetPixelSize(g_pixelSizeMm);
    SetSymbolScale(g_displaySettings.symbolRatio);
    SelectPalette(g_displaySettings.colorScheme);
    return palette_ != nullptr;
}

// Falls back to scheme 0 when the wanted scheme is missing; null if that is missing too or there
// is no library.
const Palette* SymbolRenderer::PaletteOf(std::uint8_t scheme) const {
    if (library_ == nullptr) {
        return nullptr;
    }
    const ColorTable& colors = library_->GetColorTable();
    const Palette* palette = colors.FindPalette(scheme);
    if (palette == nullptr && scheme != 0) {
        palette = colors.FindPalette(0);
    }
    return palette;
}

void SymbolRenderer::SelectPalette(std::uint8_t scheme) {
    if (scheme == kNoPaletteScheme) {
        palette_ = nullptr;
        ClearCaches();
        return;
    }
    if (library_ == nullptr || (palette_ != nullptr && palette_->SchemeId() == scheme)) {
        return;
    }
    const Palette* palette = PaletteOf(scheme);
    // Compares the palettes found, not the scheme numbers. If scheme 7 is missing and scheme 0
    // stands in, each call gets this far, finds the same palette and keeps the caches.
    if (palette != palette_) {
        palette_ = palette;
        ClearCaches();
    }
}

void SymbolRenderer::SetPixelSize(float mm) {
    // A size of about 0 is refused because lengths and placements are divided by it.
    if (!IsNewValue(mm, pixelSizeMm_) || std::fabs(static_cast<double>(mm)) <= kSameValue) {
        return;
    }
    pixelSizeMm_ = mm;
    UpdateMetrics();
    ClearCaches();
}

void SymbolRenderer::SetSymbolScale(float scale) {
    if (!IsNewValue(scale, symbolScale_)) {
        return;
    }
    symbolScale_ = scale;
    UpdateMetrics();
    ClearCaches();
}

// Takes over another renderer's state. The four values that bitmaps depend on are compared
// exactly, so afterwards both renderers ask the shared store with equal settings, and matching
// caches survive.
void SymbolRenderer::MatchSettings(const SymbolRenderer& source) {
    if (source.library_ != library_ || source.palette_ != palette_ || source.symbolScale_ != symbolScale_ ||
        source.pixelSizeMm_ != pixelSizeMm_) {
        library_ = source.library_;
        palette_ = source.palette_;
        symbolScale_ = source.symbolScale_;
        pixelSizeMm_ = source.pixelSizeMm_;
        UpdateMetrics();
        ClearCaches();
    }
    // These do not affect how a bitmap looks, so they are copied without clearing anything.
    sharedBitmaps_ = source.sharedBitmaps_;
    clipRect = source.clipRect;
    patternOriginX = source.patternOriginX;
    patternOriginY = source.patternOriginY;
}

// Drops what was made with the old settings. Layout pointers handed out by LinestyleLayoutAt are
// invalid afterwards. The shared store is left alone, as its entries are tied to their own
// settings.
void SymbolRenderer::ClearCaches() noexcept {
    patternBrush_.reset();
    for (auto* cache : {symbolCache_.get(), linestyleCache_.get(), patternCache_.get()}) {
        if (cache != nullptr) {
            cache->Clear();
        }
    }
    run_.reset();
    for (auto& [index, layout] : layouts_) {
        layout->Clear();
    }
    layouts_.clear();
}

// At scale 1 and 0.25 mm per pixel there are 4 pixels per mm: dash 15, gap 8, dot 3 and gap 5.
void SymbolRenderer::UpdateMetrics() noexcept {
    const float pixelsPerMm = symbolScale_ / pixelSizeMm_;
    dashLength_ = CeilPixels(kDashMm, pixelsPerMm);
    dashGap_ = CeilPixels(kDashGapMm, pixelsPerMm);
    dotLength_ = CeilPixels(kDotMm, pixelsPerMm);
    dotGap_ = CeilPixels(kDotGapMm, pixelsPerMm);
    // A positive ratio gives a dot of at least 1, so this catches zero, negative and NaN ratios.
    // All four lengths are replaced together to keep their 6 : 3 : 1 : 2 proportion.
    if (dotLength_ <= 0) {
        dashLength_ = kFallbackDash;
        dashGap_ = kFallbackDashGap;
        dotLength_ = kFallbackDot;
        dotGap_ = kFallbackDotGap;
    }
}

// Created on first use, which is why ClearCaches has to allow for a null cache.
BitmapCache& SymbolRenderer::SymbolCache() {
    if (!symbolCache_) {
        symbolCache_ = std::make_unique<BitmapCache>(kPointSymbolEntries, kPointSymbolBoxes);
    }
    return *symbolCache_;
}

}  // namespace Tavrik
