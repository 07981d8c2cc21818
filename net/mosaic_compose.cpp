// Tile pictures come from the decoded ones kept by the map, else from the cache's records; the
// map's mutex is held only to read and keep them, never while a picture is decoded or drawn, so
// the downloads and a worker composing ahead go on meanwhile.
#include "net/mosaic_compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "net/web_map.h"
#include "net/web_map_layer.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kTilePixels = 256;

// One tile of a mosaic being composed: what its cached record says, and its picture.
struct MosaicTile {
    TileKey tile;
    std::int64_t expiry = -1;
    bool stale = false;
    TileRecord record;                      // held only while its picture is to be decoded
    std::shared_ptr<const Image> picture;   // null for a tile not cached, broken or blank
};

// The tile's record and the picture decoded lately; a cached tile without one keeps its record
// for DecodeTiles. `stale` says whether it is to be downloaded (again).
MosaicTile ReadTile(WebMap& map, const TileKey& tile, std::int64_t now) {
    MosaicTile read;
    read.tile = tile;
    if (!map.LoadTile(tile, read.record)) {
        read.stale = true;
        return read;
    }
    read.expiry = read.record.expiry;
    read.stale = read.record.expiry < now;
    if (map.def.blankTags.count(read.record.tag) != 0) {
        read.record = TileRecord{};
        return read;
    }
    std::lock_guard lock(map.mutex);
    read.picture = map.decoded.Find(tile);
    if (read.picture) {
        read.record = TileRecord{};
    }
    return read;
}

// Decoding runs on up to this many threads at once: a pan's mosaic made ahead may meet a few
// dozen tiles not decoded yet, at about a millisecond each.
constexpr std::size_t kMaxDecodeThreads = 4;
// Fewer tiles than this are not worth a thread more.
constexpr std::size_t kTilesPerDecodeThread = 4;

// Decodes the pictures of the tiles that kept their records, on several threads, without the
// map's lock, which the downloads need meanwhile; then keeps them among the decoded pictures,
// unless a tile was stored since `changesBefore` (it may be one of these: its old picture is
// drawn once, never kept). A record that does not decode is dropped from the cache and its tile
// counts as stale.
void DecodeTiles(WebMap& map, std::vector<MosaicTile>& tiles, std::uint64_t changesBefore,
                 const std::function<bool()>& aborted) {
    std::vector<MosaicTile*> pending;
    for (MosaicTile& tile : tiles) {
        if (!tile.picture && !tile.record.image.empty()) {
            pending.push_back(&tile);
        }
    }
    std::vector<char> broken(pending.size(), 0);
    const auto decode = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < pending.size() && !aborted(); i += step) {
            auto picture = std::make_shared<Image>();
            if (picture->LoadFromMemory(pending[i]->record.image.data(), pending[i]->record.image.size())) {
                // Most tiles are opaque: composed, they are then copied rather than blended.
                picture->ScanOpaque();
                pending[i]->picture = std::move(picture);
            } else {
                broken[i] = 1;
            }
        }
    };
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::clamp<std::size_t>(pending.size() / kTilesPerDecodeThread, 1, std::min(kMaxDecodeThreads, processors));
    std::vector<std::future<void>> others;
    for (std::size_t first = 1; first < threads; ++first) {
        others.push_back(std::async(std::launch::async, decode, first, threads));
    }
    decode(0, threads);
    for (std::future<void>& other : others) {
        other.get();
    }
    std::lock_guard lock(map.mutex);
    const bool keep = map.tilesChanged.Count() == changesBefore;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        MosaicTile& tile = *pending[i];
        tile.record = TileRecord{};
        if (broken[i] != 0) {
            map.cache.Remove(tile.tile.CacheKeyText(), false);
            map.decoded.Forget(tile.tile);
            map.tilesChanged.Note(tile.tile);
            tile.stale = true;
        } else if (keep && tile.picture) {
            map.decoded.Put(tile.tile, tile.picture);
        }
    }
}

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

// Draws `piece`, composed over `pieceArea`, scaled into the mosaic's scaled copy where the tiles
// of `changed` show, as a scaled draw of the whole mosaic puts them: the piece holds the
// changed tiles' neighbours, which the smoothing samples next to the tiles' edges.
bool ScaleTiles(const Image& piece, const MosaicArea& pieceArea, WebMapMosaic& mosaic, const MosaicArea& changed,
                std::int32_t tilePixels) {
    Image& scaled = mosaic.scaled;
    const double sx = static_cast<double>(scaled.Width()) / static_cast<double>(mosaic.area.Columns() * tilePixels);
    const double sy = static_cast<double>(scaled.Height()) / static_cast<double>(mosaic.area.Rows() * tilePixels);
    const auto onScreenX = [&](std::int64_t column) { return static_cast<double>((column - mosaic.area.minColumn) * tilePixels) * sx; };
    const auto onScreenY = [&](std::int64_t row) { return static_cast<double>((row - mosaic.area.minRow) * tilePixels) * sy; };
    // The pixels whose samples reach into the changed tiles, one more on each side.
    const PixelRect redrawn{
        std::max(0, static_cast<std::int32_t>(std::floor(onScreenX(changed.minColumn))) - 1),
        std::max(0, static_cast<std::int32_t>(std::floor(onScreenY(changed.minRow))) - 1),
        std::min(scaled.Width(), static_cast<std::int32_t>(std::ceil(onScreenX(changed.maxColumn + 1))) + 1),
        std::min(scaled.Height(), static_cast<std::int32_t>(std::ceil(onScreenY(changed.maxRow + 1))) + 1)};
    const bool wasOpaque = scaled.IsOpaque();
    {
        Canvas canvas;
        if (!canvas.BeginImage(scaled)) {
            return false;
        }
        canvas.BeginDraw();
        canvas.PushClip(RectF{static_cast<float>(redrawn.left), static_cast<float>(redrawn.top),
                              static_cast<float>(redrawn.right), static_cast<float>(redrawn.bottom)});
        canvas.Clear(0, 0, 0, 0);
        canvas.DrawImage(piece,
                         RectF{static_cast<float>(onScreenX(pieceArea.minColumn)), static_cast<float>(onScreenY(pieceArea.minRow)),
                               static_cast<float>(onScreenX(pieceArea.maxColumn + 1)),
                               static_cast<float>(onScreenY(pieceArea.maxRow + 1))},
                         RectF{0, 0, static_cast<float>(pieceArea.Columns() * tilePixels),
                               static_cast<float>(pieceArea.Rows() * tilePixels)},
                         1.0f);
        canvas.EndDraw();
        canvas.ReleaseTarget();
    }
    if (wasOpaque && OpaqueWithin(scaled, redrawn)) {
        scaled.SetOpaque(true);
    } else {
        scaled.ScanOpaque();
    }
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
    const std::int32_t scale = map.def.doubleSizeTiles ? 2 : 1;
    const IntPoint size = MosaicPixels(map.def, area);
    // The image is made anew only when it is too small, at the size needed: its old buffer, given
    // back first, serves again when it holds as many bytes. Grown to the widest and the tallest
    // of the areas composed, as a pan east then south would have it, it would need more memory
    // than either, fresh memory whose first touch costs more than the composing.
    if ((image.Width() < size.x || image.Height() < size.y) && !image.Create(size.x, size.y)) {
        return false;
    }
    Canvas canvas;
    if (!canvas.BeginImage(image)) {
        return false;
    }
    {
        std::lock_guard lock(map.mutex);
        mosaic.tilesChanged = map.tilesChanged.Count();
        map.decoded.SetCapacity(decodedCapacity);
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<MosaicTile> tiles;
    tiles.reserve(static_cast<std::size_t>(area.Columns() * area.Rows()));
    for (std::int64_t column = area.minColumn; column <= area.maxColumn; ++column) {
        for (std::int64_t row = area.minRow; row <= area.maxRow; ++row) {
            if (aborted()) {
                return false;
            }
            tiles.push_back(ReadTile(map, TileKey{area.zoom, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)}, now));
        }
    }
    DecodeTiles(map, tiles, mosaic.tilesChanged, aborted);
    mosaic.firstExpiry = -1;
    mosaic.stale.clear();
    mosaic.undrawn.clear();
    canvas.BeginDraw();
    EndDrawGuard endDraw(canvas);
    canvas.Clear(0, 0, 0, 0);
    for (const MosaicTile& tile : tiles) {
        if (aborted()) {
            return false;
        }
        if (tile.stale) {
            mosaic.stale.insert(tile.tile);
        } else if (tile.expiry >= 0 && (mosaic.firstExpiry < 0 || tile.expiry < mosaic.firstExpiry)) {
            mosaic.firstExpiry = tile.expiry;
        }
        if (tile.picture) {
            canvas.DrawImageAt(*tile.picture, static_cast<float>((tile.tile.x - area.minColumn) * kTilePixels * scale),
                               static_cast<float>((tile.tile.y - area.minRow) * kTilePixels * scale), 1.0f);
        }
    }
    mosaic.area = area;
    mosaic.imageValid = &image == &mosaic.image;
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
    const std::int32_t threads =
        std::clamp<std::int32_t>(static_cast<std::int32_t>(std::thread::hardware_concurrency()), 1, kMaxScaleBands);
    const std::int32_t rows = std::max(kMinBandRows, (shown.y + threads - 1) / threads);
    std::vector<std::future<bool>> others;
    for (std::int32_t top = rows; top < shown.y; top += rows) {
        others.push_back(std::async(std::launch::async, [&, top] {
            return ScaleBand(from, used, shown, top, std::min(rows, shown.y - top), mosaic.scaled);
        }));
    }
    bool scaled = ScaleBand(from, used, shown, 0, std::min(rows, shown.y), mosaic.scaled);
    for (std::future<bool>& band : others) {
        scaled = band.get() && scaled;
    }
    if (!scaled) {
        return false;
    }
    mosaic.scaled.ScanOpaque();
    mosaic.scaledValid = true;
    return true;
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
    WebMapMosaic piece;
    if (!ComposeMosaic(map, pieceArea, piece, patch, decodedCapacity, false) || piece.tilesChanged < changes) {
        return false;
    }
    const std::int32_t tilePixels = kTilePixels * (map.def.doubleSizeTiles ? 2 : 1);
    if ((mosaic.imageValid && !CopyTiles(patch, pieceArea, mosaic.image, mosaic.area, changed, tilePixels)) ||
        (mosaic.scaledValid && !ScaleTiles(patch, pieceArea, mosaic, changed, tilePixels))) {
        mosaic.Invalidate();
        return false;
    }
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
