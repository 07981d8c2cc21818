#include "net/mosaic_compose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/parallel_runs.h"
#include "net/mosaic_tiles.h"
#include "net/web_map.h"
#include "net/web_map_layer.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kTilePixels = 256;

// Scaling a mosaic runs in up to this many bands of rows at once, each on a thread of its own:
// scaling 13 x 10 tiles to about 2,400 x 1,800 pixels takes some 20 ms on one core, more than a
// pan leaves between two frames.
constexpr std::int32_t kMaxScaleBands = 4;
// A band has at least this many rows; fewer are not worth a thread.
constexpr std::int32_t kMinBandRows = 128;

// Rows [top, top + count) of the mosaic's `used` pixels scaled to `shown`, drawn straight into
// those rows of `target`. Each band draws the whole mosaic moved up by `top`, so its samples fall
// where one scaled draw of the whole would put them; it needs no pixels of its own, which would
// be fresh memory whenever a pan's mosaics grow.
bool ScaleBand(const Image& from, const IntPoint& used, const IntPoint& shown, std::int32_t top, std::int32_t count,
               Image& target) {
    Image band;
    Canvas canvas;
    if (!band.ShareRowsOf(target, top, count) || !canvas.BeginImage(band)) {
        return false;
    }
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 0);
    canvas.DrawImage(from,
                     RectF{0, static_cast<float>(-top), static_cast<float>(shown.x), static_cast<float>(shown.y - top)},
                     RectF{0, 0, static_cast<float>(used.x), static_cast<float>(used.y)}, 1.0f);
    canvas.EndDraw();
    canvas.ReleaseTarget();
    return true;
}

// The tiles that changed tiles span are drawn again while they are at most half of a mosaic's;
// beyond, composing and scaling the whole costs about as much.
constexpr std::int64_t kMaxPatchShare = 2;

// The area of one tile.
MosaicArea AreaOf(const TileKey& tile) { return MosaicArea{tile.zoom, tile.x, tile.y, tile.x, tile.y}; }

// The smallest area holding every tile of `tiles` that `area` holds; no columns when none.
MosaicArea ChangedWithin(const MosaicArea& area, const std::vector<TileKey>& tiles) {
    MosaicArea changed{area.zoom};
    for (const TileKey& tile : tiles) {
        const MosaicArea one = AreaOf(tile);
        if (!area.Contains(one)) {
            continue;
        }
        changed = changed.Columns() <= 0
                      ? one
                      : MosaicArea{area.zoom, std::min(changed.minColumn, one.minColumn), std::min(changed.minRow, one.minRow),
                                   std::max(changed.maxColumn, one.maxColumn), std::max(changed.maxRow, one.maxRow)};
    }
    return changed;
}

// Copies the tiles of `changed` from `piece`, composed over `pieceArea`, into the mosaic's own
// image at their place.
bool CopyTiles(const Image& piece, const MosaicArea& pieceArea, Image& image, const MosaicArea& area,
               const MosaicArea& changed, std::int32_t tilePixels) {
    ImageLock from;
    ImageLock into;
    if (!from.Lock(const_cast<Image*>(&piece)) || !into.Lock(&image)) {
        return false;
    }
    const auto columns = static_cast<std::size_t>(changed.Columns() * tilePixels);
    const auto fromX = static_cast<std::size_t>((changed.minColumn - pieceArea.minColumn) * tilePixels);
    const auto intoX = static_cast<std::size_t>((changed.minColumn - area.minColumn) * tilePixels);
    const std::int64_t fromY = (changed.minRow - pieceArea.minRow) * tilePixels;
    const std::int64_t intoY = (changed.minRow - area.minRow) * tilePixels;
    for (std::int64_t row = 0; row < changed.Rows() * tilePixels; ++row) {
        std::memcpy(into.Data() + static_cast<std::size_t>(intoY + row) * into.Stride() + intoX * 4,
                    from.Data() + static_cast<std::size_t>(fromY + row) * from.Stride() + fromX * 4, columns * 4);
    }
    return true;
}

// Whether every pixel of `rect` of the image is opaque.
bool OpaqueWithin(Image& image, const PixelRect& rect) {
    ImageLock pixels;
    if (!pixels.Lock(&image)) {
        return false;
    }
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* row = pixels.Data() + static_cast<std::size_t>(y) * pixels.Stride();
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            if (row[static_cast<std::size_t>(x) * 4 + 3] != 255) {
                return false;
            }
        }
    }
    return true;
}

// The pixels of a tile's side in the mosaic.
std::int32_t TilePixels(const WebMapDef& def) noexcept { return kTilePixels * (def.doubleSizeTiles ? 2 : 1); }

std::int32_t ScaleThreads() noexcept {
    return std::clamp<std::int32_t>(static_cast<std::int32_t>(std::thread::hardware_concurrency()), 1, kMaxScaleBands);
}

// Draws the pictures of the tiles that reach into `pixels`, pixels of the mosaic of `area`, at
// their place moved by the rectangle's top left corner, on a canvas that is drawing; false when
// aborted meanwhile.
bool DrawTiles(Canvas& canvas, const std::vector<MosaicTile>& tiles, const MosaicArea& area, std::int32_t tilePixels,
               const PixelRect& pixels, const std::function<bool()>& aborted) {
    for (const MosaicTile& tile : tiles) {
        if (aborted()) {
            return false;
        }
        const auto x = static_cast<std::int32_t>((tile.tile.x - area.minColumn) * tilePixels);
        const auto y = static_cast<std::int32_t>((tile.tile.y - area.minRow) * tilePixels);
        // The place first: strips drawn beside this one decode and let go the pictures of others.
        if (x < pixels.right && x + tilePixels > pixels.left && y < pixels.bottom && y + tilePixels > pixels.top &&
            tile.picture) {
            canvas.DrawImageAt(*tile.picture, static_cast<float>(x - pixels.left), static_cast<float>(y - pixels.top), 1.0f);
        }
    }
    return true;
}

// Composes the tiles of `area` into `image`, made anew only when it is too small, at the size
// needed: its old buffer, given back first, serves again when it holds as many bytes. Grown to the
// widest and the tallest of the areas composed, as a pan east then south would have it, it would
// need more memory than either, fresh memory whose first touch costs more than the composing.
bool ComposeTiles(const std::vector<MosaicTile>& tiles, const MosaicArea& area, std::int32_t tilePixels, Image& image,
                  const std::function<bool()>& aborted) {
    const auto width = static_cast<std::int32_t>(area.Columns() * tilePixels);
    const auto height = static_cast<std::int32_t>(area.Rows() * tilePixels);
    if ((image.Width() < width || image.Height() < height) && !image.Create(width, height)) {
        return false;
    }
    Canvas canvas;
    if (!canvas.BeginImage(image)) {
        return false;
    }
    canvas.BeginDraw();
    EndDrawGuard endDraw(canvas);
    canvas.Clear(0, 0, 0, 0);
    return DrawTiles(canvas, tiles, area, tilePixels, PixelRect{0, 0, width, height}, aborted);
}

// A mosaic's scaled copy drawn from strips: its rows in bands, each drawn from a strip of the
// tiles composed over the rows its samples reach, so that the tiles never take the memory of the
// whole mosaic at their own size. The bands' rows span the whole width of the scaled copy, or
// its columns a patch redraws; each pixel of them takes the samples a scaled draw of the whole
// mosaic takes there.
//
// A strip holds at most this many bytes. Composed whole, the tiles of a 3840 x 2160 view's mosaic
// with its rings take some 150 MiB beside the scaled copy; four workers' strips of this size take
// 8 MiB, while the rows composed twice at the edges of the bands stay a tenth of the whole or
// less. Below a huge page, a strip comes from the heap, which keeps it for the next mosaic's
// strips: larger ones, taken from the pixel reserve, were written fresh for most first frames
// at a new scale, as the reserve's bound had let them go.
constexpr std::size_t kStripBytes = (std::size_t{2} << 20) - 1;

// What strips draw: the tiles of `tiles`, of the mosaic of `area`, composed over its pixel columns
// [left, right) and scaled from its `used` pixels to `shown`, into the `redrawn` pixels of its
// scaled copy. With `pictures`, the tiles' pictures are decoded as the strips need them.
struct StripDraw {
    const std::vector<MosaicTile>& tiles;
    StripTiles* pictures;
    MosaicArea area;
    std::int32_t tilePixels = 0;
    IntPoint used;
    IntPoint shown;
    std::int32_t left = 0;
    std::int32_t right = 0;
    PixelRect redrawn;
};

struct StripPlan {
    std::int32_t bandRows = 0;   // rows of the scaled copy per band
    std::int32_t bands = 0;
    std::int32_t margin = 0;     // composed rows beyond those a band's samples reach
    std::int32_t stripRows = 0;  // the tallest strip
    std::vector<std::pair<std::int32_t, std::int32_t>> composed;  // by band, the mosaic's rows its strip holds
};

// The mosaic's rows for the rows [top, bottom) of its scaled copy: those their samples reach and
// `margin` more each side, so that the strip drawn covers the band whole.
std::pair<std::int32_t, std::int32_t> StripRowsFor(const StripDraw& draw, std::int32_t top, std::int32_t bottom,
                                                  std::int32_t margin) {
    const double ratio = static_cast<double>(draw.used.y) / draw.shown.y;
    const auto first = static_cast<std::int32_t>(std::floor(top * ratio)) - margin;
    const auto end = static_cast<std::int32_t>(std::ceil(bottom * ratio)) + margin;
    return {std::max(first, 0), std::min(end, draw.used.y)};
}

std::pair<std::int32_t, std::int32_t> BandRows(const StripDraw& draw, const StripPlan& plan, std::int32_t band) {
    const std::int32_t top = draw.redrawn.top + band * plan.bandRows;
    return {top, std::min(top + plan.bandRows, draw.redrawn.bottom)};
}

StripPlan PlanStrips(const StripDraw& draw) {
    StripPlan plan;
    const double ratio = static_cast<double>(draw.used.y) / draw.shown.y;
    // A sample reaches a row beyond its own, and the strip's edges lie a row beyond the band.
    plan.margin = static_cast<std::int32_t>(std::ceil(ratio)) + 2;
    const auto rowsInStrip = static_cast<std::int32_t>(kStripBytes / (static_cast<std::size_t>(draw.right - draw.left) * 4));
    const std::int32_t rows = draw.redrawn.bottom - draw.redrawn.top;
    plan.bandRows = std::clamp(static_cast<std::int32_t>((rowsInStrip - 2 * plan.margin - 2) / ratio), 1, std::max(rows, 1));
    plan.bands = (rows + plan.bandRows - 1) / plan.bandRows;
    for (std::int32_t band = 0; band < plan.bands; ++band) {
        const auto [top, bottom] = BandRows(draw, plan, band);
        plan.composed.push_back(StripRowsFor(draw, top, bottom, plan.margin));
        plan.stripRows = std::max(plan.stripRows, plan.composed.back().second - plan.composed.back().first);
    }
    return plan;
}

// Composes in `strip` the tiles over the rows that band `band` samples and draws them scaled into
// its rows of `scaled`; false when aborted meanwhile.
bool DrawBand(const StripDraw& draw, const StripPlan& plan, std::int32_t band, Image& strip, Image& scaled,
              const std::function<bool()>& aborted) {
    const auto [top, bottom] = BandRows(draw, plan, band);
    const auto [first, end] = plan.composed[static_cast<std::size_t>(band)];
    if (draw.pictures != nullptr && !draw.pictures->Prepare(static_cast<std::size_t>(band), draw.left, draw.right, aborted)) {
        return false;
    }
    const auto never = [] { return false; };
    Image part;
    Image rows;
    Canvas composer;
    Canvas scaler;
    if (!part.ShareRowsOf(strip, 0, end - first) || !rows.ShareRowsOf(scaled, top, bottom - top) ||
        !composer.BeginImage(part) || !scaler.BeginImage(rows)) {
        return false;
    }
    composer.BeginDraw();
    composer.Clear(0, 0, 0, 0);
    DrawTiles(composer, draw.tiles, draw.area, draw.tilePixels, PixelRect{draw.left, first, draw.right, end}, never);
    composer.EndDraw();
    composer.ReleaseTarget();
    if (draw.pictures != nullptr) {
        draw.pictures->Drawn(static_cast<std::size_t>(band));
    }
    scaler.BeginDraw();
    scaler.PushClip(RectF{static_cast<float>(draw.redrawn.left), 0, static_cast<float>(draw.redrawn.right),
                          static_cast<float>(bottom - top)});
    scaler.Clear(0, 0, 0, 0);
    scaler.DrawImagePart(part, draw.left, first,
                         RectF{0, static_cast<float>(-top), static_cast<float>(draw.shown.x), static_cast<float>(draw.shown.y - top)},
                         RectF{0, 0, static_cast<float>(draw.used.x), static_cast<float>(draw.used.y)}, 1.0f);
    scaler.EndDraw();
    scaler.ReleaseTarget();
    return true;
}

// Draws the tiles of `pieceArea`, read in `tiles`, scaled into the mosaic's scaled copy where the
// tiles of `changed` show, as a scaled draw of the whole mosaic puts them: the piece holds the
// changed tiles' neighbours, which the smoothing samples next to the tiles' edges. Composed a
// strip at a time in `strip`. With `lazy`, the tiles were read without decoding (their
// pictures are decoded as the strips need them, as of the `changes`th change of the map).
bool RedrawScaledTiles(WebMap& map, std::vector<MosaicTile>& tiles, bool lazy, std::uint64_t changes,
                       const MosaicArea& pieceArea, WebMapMosaic& mosaic, const MosaicArea& changed,
                       std::int32_t tilePixels, Image& strip) {
    Image& scaled = mosaic.scaled;
    const IntPoint used{static_cast<std::int32_t>(mosaic.area.Columns() * tilePixels),
                        static_cast<std::int32_t>(mosaic.area.Rows() * tilePixels)};
    const double sx = static_cast<double>(scaled.Width()) / used.x;
    const double sy = static_cast<double>(scaled.Height()) / used.y;
    const auto pixelX = [&](std::int64_t column) { return static_cast<std::int32_t>((column - mosaic.area.minColumn) * tilePixels); };
    const auto pixelY = [&](std::int64_t row) { return static_cast<std::int32_t>((row - mosaic.area.minRow) * tilePixels); };
    // The pixels whose samples reach into the changed tiles, one more on each side.
    const PixelRect redrawn{
        std::max(0, static_cast<std::int32_t>(std::floor(pixelX(changed.minColumn) * sx)) - 1),
        std::max(0, static_cast<std::int32_t>(std::floor(pixelY(changed.minRow) * sy)) - 1),
        std::min(scaled.Width(), static_cast<std::int32_t>(std::ceil(pixelX(changed.maxColumn + 1) * sx)) + 1),
        std::min(scaled.Height(), static_cast<std::int32_t>(std::ceil(pixelY(changed.maxRow + 1) * sy)) + 1)};
    StripDraw draw{tiles, nullptr, mosaic.area, tilePixels, used, IntPoint{scaled.Width(), scaled.Height()},
                   pixelX(pieceArea.minColumn), pixelX(pieceArea.maxColumn + 1), redrawn};
    const StripPlan plan = PlanStrips(draw);
    std::optional<StripTiles> pictures;
    if (lazy) {
        pictures.emplace(map, tiles, pieceArea, IntPoint{pixelX(pieceArea.minColumn), pixelY(pieceArea.minRow)},
                         tilePixels, changes, plan.composed);
        draw.pictures = &*pictures;
    }
    const auto never = [] { return false; };
    // The strip is exactly as wide as the piece, so that its samples at the mosaic's edges stop
    // where the whole mosaic's do.
    if ((strip.Width() != draw.right - draw.left || strip.Height() < plan.stripRows) &&
        !strip.Create(draw.right - draw.left, plan.stripRows)) {
        return false;
    }
    const bool wasOpaque = scaled.IsOpaque();
    bool drawn = true;
    for (std::int32_t band = 0; band < plan.bands && drawn; ++band) {
        drawn = DrawBand(draw, plan, band, strip, scaled, never);
    }
    if (pictures) {
        pictures->Finish();
    }
    if (!drawn) {
        return false;
    }
    if (wasOpaque && OpaqueWithin(scaled, redrawn)) {
        scaled.SetOpaque(true);
    } else {
        scaled.ScanOpaque();
    }
    return true;
}

// Calls draw(part) for each of `parts` parts of the scaled copy, each on a thread of its own, then
// notes the copy made when every part was drawn.
bool DrawScaledCopy(std::size_t parts, const std::function<bool(std::size_t)>& draw, WebMapMosaic& mosaic) {
    std::vector<char> drawn(parts, 0);
    RunInParallel(EqualRuns(parts, parts, [](std::size_t) { return 1; }),
                  [&](std::size_t part, std::size_t, std::size_t) { drawn[part] = draw(part) ? 1 : 0; });
    if (std::find(drawn.begin(), drawn.end(), 0) != drawn.end()) {
        return false;
    }
    mosaic.scaled.ScanOpaque();
    mosaic.scaledValid = true;
    return true;
}

}  // namespace

IntPoint MosaicPixels(const WebMapDef& def, const MosaicArea& area) noexcept {
    const std::int32_t scale = def.doubleSizeTiles ? 2 : 1;
    return IntPoint{static_cast<std::int32_t>(area.Columns()) * kTilePixels * scale,
                    static_cast<std::int32_t>(area.Rows()) * kTilePixels * scale};
}

bool KeepsScaledCopy(const IntPoint& used, const IntPoint& shown) noexcept {
    return shown.x > 0 && shown.y > 0 &&
           static_cast<std::int64_t>(shown.x) * shown.y <= static_cast<std::int64_t>(used.x) * used.y;
}

bool ComposeMosaic(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, Image& image,
                   std::size_t decodedCapacity, bool abortable) {
    const auto aborted = [abortable] { return abortable && RenderThread::AbortRequested(); };
    mosaic.Invalidate();
    std::vector<MosaicTile> tiles;
    if (!GatherTiles(map, area, mosaic, decodedCapacity, true, aborted, tiles)) {
        return false;
    }
    NoteTileStates(tiles, mosaic);
    if (!ComposeTiles(tiles, area, TilePixels(map.def), image, aborted)) {
        return false;
    }
    mosaic.area = area;
    mosaic.imageValid = &image == &mosaic.image;
    mosaic.valid = true;
    return true;
}

bool ComposeScaledMosaic(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, const IntPoint& shown,
                         std::size_t decodedCapacity, bool abortable) {
    const auto aborted = [abortable] { return abortable && RenderThread::AbortRequested(); };
    mosaic.Invalidate();
    const IntPoint used = MosaicPixels(map.def, area);
    std::vector<MosaicTile> tiles;
    if (!KeepsScaledCopy(used, shown) || !mosaic.scaled.Create(shown.x, shown.y) ||
        !GatherTiles(map, area, mosaic, decodedCapacity, false, aborted, tiles)) {
        return false;
    }
    StripDraw draw{tiles, nullptr, area, TilePixels(map.def), used, shown, 0, used.x, PixelRect{0, 0, shown.x, shown.y}};
    const StripPlan plan = PlanStrips(draw);
    StripTiles pictures(map, tiles, area, IntPoint{0, 0}, draw.tilePixels, mosaic.tilesChanged, plan.composed);
    draw.pictures = &pictures;
    // The workers take the bands in turn, each composing in a strip of its own.
    std::atomic<std::int32_t> next{0};
    const auto work = [&](std::size_t) -> bool {
        Image strip;
        if (!strip.Create(used.x, plan.stripRows)) {
            return false;
        }
        for (std::int32_t band = next++; band < plan.bands; band = next++) {
            if (aborted() || !DrawBand(draw, plan, band, strip, mosaic.scaled, aborted)) {
                return false;
            }
        }
        return true;
    };
    const bool made =
        DrawScaledCopy(static_cast<std::size_t>(std::max(std::min(ScaleThreads(), plan.bands), 1)), work, mosaic);
    pictures.Finish();
    if (!made) {
        return false;
    }
    NoteTileStates(tiles, mosaic);
    mosaic.area = area;
    mosaic.valid = true;
    return true;
}

bool ScaleMosaic(WebMapMosaic& mosaic, const Image& from, const IntPoint& used, const IntPoint& shown) {
    if (mosaic.scaledValid && mosaic.scaled.Width() == shown.x && mosaic.scaled.Height() == shown.y) {
        return true;
    }
    mosaic.scaledValid = false;
    if (!KeepsScaledCopy(used, shown) || !mosaic.scaled.Create(shown.x, shown.y)) {
        return false;
    }
    const std::int32_t threads = ScaleThreads();
    const std::int32_t rows = std::max(kMinBandRows, (shown.y + threads - 1) / threads);
    const auto bands = static_cast<std::size_t>((shown.y + rows - 1) / rows);
    return DrawScaledCopy(
        bands,
        [&](std::size_t band) {
            const auto top = static_cast<std::int32_t>(band) * rows;
            return ScaleBand(from, used, shown, top, std::min(rows, shown.y - top), mosaic.scaled);
        },
        mosaic);
}

bool PatchMosaic(WebMap& map, WebMapMosaic& mosaic, std::uint64_t changes, Image& patch, std::size_t decodedCapacity,
                 const MosaicArea* shown) {
    if (!mosaic.valid || (mosaic.tilesChanged == changes && mosaic.undrawn.empty())) {
        return mosaic.valid;
    }
    std::vector<TileKey> tiles;
    {
        std::lock_guard lock(map.mutex);
        if (!map.tilesChanged.Between(mosaic.tilesChanged, changes, tiles)) {
            return false;
        }
    }
    // Tiles left undrawn before are drawn with the new ones; with `shown`, those outside it wait.
    tiles.insert(tiles.end(), mosaic.undrawn.begin(), mosaic.undrawn.end());
    mosaic.undrawn.clear();
    if (shown != nullptr) {
        std::erase_if(tiles, [&](const TileKey& tile) {
            const MosaicArea one = AreaOf(tile);
            if (shown->Contains(one) || !mosaic.area.Contains(one)) {
                return false;
            }
            mosaic.undrawn.insert(tile);
            return true;
        });
    }
    const MosaicArea changed = ChangedWithin(mosaic.area, tiles);
    if (changed.Columns() <= 0) {
        mosaic.tilesChanged = changes;
        return true;
    }
    if (changed.Columns() * changed.Rows() * kMaxPatchShare > mosaic.area.Columns() * mosaic.area.Rows()) {
        return false;
    }
    const MosaicArea pieceArea = changed.Grown(1).Intersected(mosaic.area);
    const auto never = [] { return false; };
    WebMapMosaic piece;
    std::vector<MosaicTile> pieceTiles;
    // Only the scaled copy takes the tiles a strip at a time; the mosaic's own image takes them
    // composed whole.
    const bool lazy = mosaic.scaledValid && !mosaic.imageValid;
    if (!GatherTiles(map, pieceArea, piece, decodedCapacity, !lazy, never, pieceTiles) || piece.tilesChanged < changes) {
        return false;
    }
    const std::int32_t tilePixels = TilePixels(map.def);
    const auto copied = [&] {
        Image composed;
        return ComposeTiles(pieceTiles, pieceArea, tilePixels, composed, never) &&
               CopyTiles(composed, pieceArea, mosaic.image, mosaic.area, changed, tilePixels);
    };
    if ((mosaic.imageValid && !copied()) ||
        (mosaic.scaledValid &&
         !RedrawScaledTiles(map, pieceTiles, lazy, piece.tilesChanged, pieceArea, mosaic, changed, tilePixels, patch))) {
        mosaic.Invalidate();
        return false;
    }
    NoteTileStates(pieceTiles, piece);
    for (const TileKey& tile : tiles) {
        if (mosaic.area.Contains(AreaOf(tile))) {
            mosaic.stale.erase(tile);
            if (piece.stale.count(tile) != 0) {
                mosaic.stale.insert(tile);
            }
        }
    }
    if (piece.firstExpiry >= 0 && (mosaic.firstExpiry < 0 || piece.firstExpiry < mosaic.firstExpiry)) {
        mosaic.firstExpiry = piece.firstExpiry;
    }
    mosaic.tilesChanged = changes;
    return true;
}

}  // namespace Tavrik
