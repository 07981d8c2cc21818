// Area fills of the symbol renderer: colour fills outlined in their own colour, and S-52 area
// patterns painted through a tiled fill brush whose offset follows the pattern origin, so that a
// pattern continues across the borders of render tiles.
#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Paints closed rings on the bound canvas, either in one colour or with a repeated bitmap. Both
// ways turn the rings into a single canvas path first; the pattern way also takes their bounding
// box along, since it can decide the spacing of the pattern. SetPatternBrush then fetches the
// rendered symbol from the cache, lays it out in a tile and gives the tile to the canvas as its
// fill image. patternBrush_ records which tile the canvas holds, so that an equal request is
// answered without building it again.
constexpr float kFillOutlinePixels = 2.0f;
// Cells of a scale-dependent pattern are a sixth of the area's width and height.
constexpr std::int32_t kPatternCellsAcross = 6;
constexpr std::size_t kPatternEntries = 50;
constexpr float kOffsetTolerance = 1e-6f;

}  // namespace

// Adds each ring as a closed figure to the canvas path and draws nothing itself. The rings lie one
// after another in the point array: sizes 4 and 3 take points 0 to 3 and 4 to 6. A size of 0 or
// less uses up no points. The box is written only when some ring has a point.
void SymbolRenderer::AddRingsToPath(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount,
                                    IntRect* box) {
    // Kept across the rings, so that the box starts at the very first point and then grows over
    // all of them.
    bool first = true;
    for (std::int32_t ring = 0; ring < ringCount; ++ring) {
        const std::int32_t size = ringSizes[ring];
        if (size <= 0) {
            continue;
        }
        canvas_->MoveTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y));
        for (std::int32_t i = 0; i < size; ++i) {
            if (i > 0) {
                canvas_->LineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
            }
            if (box != nullptr) {
                if (first) {
                    *box = IntRect{points[i].x, points[i].y, points[i].x, points[i].y};
                    first = false;
                } else {
                    box->minX = std::min(box->minX, points[i].x);
                    box->minY = std::min(box->minY, points[i].y);
                    box->maxX = std::max(box->maxX, points[i].x);
                    box->maxY = std::max(box->maxY, points[i].y);
                }
            }
        }
        canvas_->ClosePath();
        points += size;
    }
}

void SymbolRenderer::FillPolygon(const IntPoint* points, std::int32_t count, Rgba color) {
    FillPolygonRings(points, &count, 1, color);
}

void SymbolRenderer::FillPolygonRings(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount,
                                      Rgba color) {
    if (canvas_ == nullptr || points == nullptr || ringCount <= 0) {
        return;
    }
    canvas_->SetStrokeWidth(kFillOutlinePixels);
    canvas_->SetStrokeColor(color.r, color.g, color.b, color.a);
    canvas_->SetFillColor(color.r, color.g, color.b, color.a);
    AddRingsToPath(points, ringSizes, ringCount, nullptr);
    // The border in the area's own colour covers the antialiased seams between neighbouring areas.
    canvas_->FillPathWithBorder();
}

void SymbolRenderer::FillPattern(const IntPoint* points, std::int32_t count, std::int32_t patternIndex) {
    FillPatternRings(points, &count, 1, patternIndex);
}

void SymbolRenderer::FillPatternRings(const IntPoint* points, const std::int32_t* ringSizes, std::int32_t ringCount,
                                      std::int32_t patternIndex) {
    if (canvas_ == nullptr || points == nullptr || ringCount <= 0) {
        return;
    }
    IntRect box;
    // The path has to come before the brush, because the brush needs the box. Either DrawPath call
    // below then ends the path.
    AddRingsToPath(points, ringSizes, ringCount, &box);
    // A pattern that cannot be prepared would paint the area with whatever fill the canvas held.
    if (!SetPatternBrush(patternIndex, box)) {
        canvas_->DrawPath(Canvas::kDiscard);
        return;
    }
    canvas_->DrawPath(Canvas::kFill);
}

// Gives the pattern's symbol without rotation (sine 0, cosine 1), rendering it only when the cache
// has no entry. The result is null when there is no library or no pattern at the index.
const CachedBitmap* SymbolRenderer::PatternSymbolImage(std::int32_t patternIndex) {
    if (!patternCache_) {
        patternCache_ = std::make_unique<BitmapCache>(kPatternEntries, kPatternEntries);
    }
    std::optional<BitmapBox> remembered;
    if (const CachedBitmap* entry = patternCache_->Find(static_cast<std::uint16_t>(patternIndex), remembered)) {
        return entry;
    }
    const Symbol* pattern = library_ != nullptr ? library_->GetPatterns().At(patternIndex) : nullptr;
    if (pattern == nullptr) {
        return nullptr;
    }
    std::vector<const Stroke*> strokes;
    for (const auto& stroke : pattern->Strokes()) {
        strokes.push_back(stroke.get());
    }
    return RenderAndCache(*patternCache_, SymbolBitmapKind::kPattern, static_cast<std::uint16_t>(patternIndex),
                          remembered, pattern->PivotX(), pattern->PivotY(), strokes, 0.0f, 1.0f);
}

// Every failing return comes before SetFillImage, so false means that the canvas still has the
// fill it had before the call.
bool SymbolRenderer::SetPatternBrush(std::int32_t patternIndex, const IntRect& box) {
    if (canvas_ == nullptr) {
        return false;
    }
    // When the canvas has no fill image, the record of the last brush is out of date and would let
    // the comparison below report a tile that is not there.
    if (canvas_->GetState().fillImage == nullptr) {
        patternBrush_.reset();
    }
    const auto* pattern =
        library_ != nullptr ? dynamic_cast<const Pattern*>(library_->GetPatterns().At(patternIndex)) : nullptr;
    if (pattern == nullptr || palette_ == nullptr) {
        return false;
    }
    const CachedBitmap* symbol = PatternSymbolImage(patternIndex);
    if (symbol == nullptr || symbol->bitmap == nullptr) {
        return false;
    }
    // At least 1 pixel each, which keeps the tile sizes above 0 for the remainders taken below.
    const std::int32_t sw = std::max(1, symbol->box.right - symbol->box.left);
    const std::int32_t sh = std::max(1, symbol->box.bottom - symbol->box.top);
    // Turns hundredths of a millimetre into pixels: at scale 1.0 and 0.2 mm pixels k is 0.05, so a
    // distance of 1000 becomes 50 pixels.
    const double k = 0.01 * symbolScale_ / pixelSizeMm_;
    const PatternFill& fill = pattern->Fill();
    std::int32_t h = RoundHalfAway(fill.horzMin * k);
    std::int32_t v = RoundHalfAway(fill.vertMin * k);
    // Space type 0 keeps the minimum gaps. Otherwise the gap grows with the area, between minimum
    // and maximum: a box 600 wide and a symbol 20 wide leave 600 / 6 - 20 = 80 pixels, which a
    // maximum of 60 pixels cuts to 60. An area too small for the minimum keeps the minimum.
    if (fill.spaceType != 0) {
        const std::int32_t cw = (box.maxX - box.minX) / kPatternCellsAcross - sw;
        if (cw >= h) {
            h = std::min(cw, RoundHalfAway(fill.horzMax * k));
        }
        const std::int32_t ch = (box.maxY - box.minY) / kPatternCellsAcross - sh;
        if (ch >= v) {
            v = std::min(ch, RoundHalfAway(fill.vertMax * k));
        }
    }
    const std::int32_t cellW = h > 0 ? sw + h : sw;
    const std::int32_t cellH = v > 0 ? sh + v : sh;
    const bool linear = fill.fillType == 1;
    // Fill type 1 repeats a single cell. The other types shift every second row, so their tile
    // must span two cells each way before it repeats.
    const std::int32_t tileW = linear ? cellW : 2 * cellW;
    const std::int32_t tileH = linear ? cellH : 2 * cellH;
    // Only the remainder matters, since the tile repeats: an origin of 1050 and a tile of 100 give
    // 50. Taking it in integers first also keeps a large origin from losing pixels in the float.
    const float offsetX = static_cast<float>(patternOriginX % tileW);
    const float offsetY = static_cast<float>(patternOriginY % tileH);
    if (patternBrush_ && patternBrush_->index == patternIndex && patternBrush_->width == tileW &&
        patternBrush_->height == tileH && std::fabs(patternBrush_->offsetX - offsetX) <= kOffsetTolerance &&
        std::fabs(patternBrush_->offsetY - offsetY) <= kOffsetTolerance) {
        return true;
    }
    auto tile = std::make_shared<Image>();
    if (!tile->Create(tileW, tileH)) {
        return false;
    }
    Canvas scratch;
    if (!scratch.BeginImage(*tile)) {
        return false;
    }
    scratch.BeginDraw();
    scratch.Clear(0, 0, 0, 0);
    scratch.DrawImageAt(*symbol->bitmap, 0, 0, 1.0f);
    // With cellW 50 and sw 20 the upper row has symbols at 0 and 50, the lower one at 80 and 30.
    // The last symbol thus ends at 100, exactly on the tile's right edge.
    if (!linear) {
        scratch.DrawImageAt(*symbol->bitmap, static_cast<float>(cellW), 0, 1.0f);
        scratch.DrawImageAt(*symbol->bitmap, static_cast<float>(2 * cellW - sw), static_cast<float>(cellH), 1.0f);
        scratch.DrawImageAt(*symbol->bitmap, static_cast<float>(cellW - sw), static_cast<float>(cellH), 1.0f);
    }
    scratch.EndDraw();
    scratch.ReleaseTarget();
    canvas_->SetFillImage(std::move(tile), Matrix::Translation(offsetX, offsetY));
    // The record changes only after the canvas has taken the tile, so it keeps describing the
    // canvas when an earlier step fails.
    if (!patternBrush_) {
        patternBrush_ = std::make_unique<PatternBrush>();
    }
    *patternBrush_ = PatternBrush{patternIndex, tileW, tileH, offsetX, offsetY};
    return true;
}

}  // namespace Tavrik
