// Tile pictures come from the decoded ones kept by the map, else from the cache's records; the
// map's mutex is held only to read and keep them, never while a picture is decoded or drawn, so
// the downloads and a worker composing ahead go on meanwhile.
#include "net/mosaic_compose.h"

#include <algorithm>
#include <cstring>
#include <ctime>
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

// The tile's picture: the one decoded lately, else its cached record decoded (and kept). Null
// for a tile that is not cached, broken (then dropped from the cache) or blank; `expiry` is its
// record's, and `stale` says whether it is to be downloaded (again).
std::shared_ptr<const Image> TilePicture(WebMap& map, const TileKey& tile, std::int64_t now, std::int64_t& expiry,
                                         bool& stale) {
    std::uint64_t changesBefore = 0;
    {
        std::lock_guard lock(map.mutex);
        changesBefore = map.tilesChanged;
    }
    TileRecord record;
    if (!map.LoadTile(tile, record)) {
        stale = true;
        return nullptr;
    }
    expiry = record.expiry;
    stale = record.expiry < now;
    if (map.def.blankTags.count(record.tag) != 0) {
        return nullptr;
    }
    {
        std::lock_guard lock(map.mutex);
        if (auto kept = map.decoded.Find(tile)) {
            return kept;
        }
    }
    // Decoded without the lock, which the downloads need meanwhile.
    auto picture = std::make_shared<Image>();
    const bool decoded = !record.image.empty() && picture->LoadFromMemory(record.image.data(), record.image.size());
    std::lock_guard lock(map.mutex);
    if (!decoded) {
        map.cache.Remove(tile.CacheKeyText(), false);
        map.decoded.Forget(tile);
        ++map.tilesChanged;
        stale = true;
        return nullptr;
    }
    // A tile stored meanwhile may be this one: its old picture is drawn once, never kept.
    if (map.tilesChanged == changesBefore) {
        map.decoded.Put(tile, picture);
    }
    return picture;
}

// Scaling a mosaic runs in up to this many bands of rows at once, each on a thread of its own:
// scaling 13 x 10 tiles to about 2,400 x 1,800 pixels takes some 20 ms on one core, more than a
// pan leaves between two frames.
constexpr std::int32_t kMaxScaleBands = 4;
// A band has at least this many rows; fewer are not worth a thread.
constexpr std::int32_t kMinBandRows = 128;

// Rows [top, top + count) of the mosaic's `used` pixels scaled to `shown`, drawn on an image of
// their own and copied into `target`'s rows. Each band draws the whole mosaic moved up by `top`,
// so its samples fall where one scaled draw of the whole would put them.
bool ScaleBand(const Image& from, const IntPoint& used, const IntPoint& shown, std::int32_t top, std::int32_t count,
               const ImageLock& target) {
    Image band;
    if (!band.Create(shown.x, count)) {
        return false;
    }
    {
        Canvas canvas;
        if (!canvas.BeginImage(band)) {
            return false;
        }
        canvas.BeginDraw();
        canvas.Clear(0, 0, 0, 0);
        canvas.DrawImage(from,
                         RectF{0, static_cast<float>(-top), static_cast<float>(shown.x), static_cast<float>(shown.y - top)},
                         RectF{0, 0, static_cast<float>(used.x), static_cast<float>(used.y)}, 1.0f);
        canvas.EndDraw();
        canvas.ReleaseTarget();
    }
    ImageLock pixels;
    if (!pixels.Lock(&band)) {
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(shown.x) * 4;
    for (std::int32_t row = 0; row < count; ++row) {
        std::memcpy(target.Data() + static_cast<std::size_t>(top + row) * target.Stride(),
                    pixels.Data() + static_cast<std::size_t>(row) * pixels.Stride(), rowBytes);
    }
    return true;
}

}  // namespace

IntPoint MosaicPixels(const WebMapDef& def, const MosaicArea& area) noexcept {
    const std::int32_t scale = def.doubleSizeTiles ? 2 : 1;
    return IntPoint{static_cast<std::int32_t>(area.Columns()) * kTilePixels * scale,
                    static_cast<std::int32_t>(area.Rows()) * kTilePixels * scale};
}

bool ComposeMosaic(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, Image& image,
                   std::size_t decodedCapacity, bool abortable) {
    const auto aborted = [abortable] { return abortable && RenderThread::AbortRequested(); };
    mosaic.Invalidate();
    const std::int32_t scale = map.def.doubleSizeTiles ? 2 : 1;
    const IntPoint size = MosaicPixels(map.def, area);
    // The image only grows: a pan shows a column or row of tiles more or less every few frames,
    // and a new image each time would cost its first touch of every page again.
    if ((image.Width() < size.x || image.Height() < size.y) &&
        !image.Create(std::max(size.x, image.Width()), std::max(size.y, image.Height()))) {
        return false;
    }
    Canvas canvas;
    if (!canvas.BeginImage(image)) {
        return false;
    }
    {
        std::lock_guard lock(map.mutex);
        mosaic.tilesChanged = map.tilesChanged;
        map.decoded.SetCapacity(decodedCapacity);
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    mosaic.firstExpiry = -1;
    mosaic.stale.clear();
    canvas.BeginDraw();
    EndDrawGuard endDraw(canvas);
    canvas.Clear(0, 0, 0, 0);
    for (std::int64_t column = area.minColumn; column <= area.maxColumn; ++column) {
        for (std::int64_t row = area.minRow; row <= area.maxRow; ++row) {
            if (aborted()) {
                return false;
            }
            const TileKey tile{area.zoom, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)};
            std::int64_t expiry = -1;
            bool stale = false;
            const std::shared_ptr<const Image> picture = TilePicture(map, tile, now, expiry, stale);
            if (stale) {
                mosaic.stale.insert(tile);
            } else if (expiry >= 0 && (mosaic.firstExpiry < 0 || expiry < mosaic.firstExpiry)) {
                mosaic.firstExpiry = expiry;
            }
            if (picture) {
                canvas.DrawImageAt(*picture, static_cast<float>((column - area.minColumn) * kTilePixels * scale),
                                   static_cast<float>((row - area.minRow) * kTilePixels * scale), 1.0f);
            }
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
    if (shown.x <= 0 || shown.y <= 0 ||
        static_cast<std::int64_t>(shown.x) * shown.y > static_cast<std::int64_t>(used.x) * used.y ||
        !mosaic.scaled.Create(shown.x, shown.y)) {
        return false;
    }
    ImageLock target;
    if (!target.Lock(&mosaic.scaled)) {
        return false;
    }
    const std::int32_t bands =
        std::clamp<std::int32_t>(static_cast<std::int32_t>(std::thread::hardware_concurrency()), 1, kMaxScaleBands);
    const std::int32_t rows = std::max(kMinBandRows, (shown.y + bands - 1) / bands);
    std::vector<std::future<bool>> others;
    for (std::int32_t top = rows; top < shown.y; top += rows) {
        others.push_back(std::async(std::launch::async, [&, top] {
            return ScaleBand(from, used, shown, top, std::min(rows, shown.y - top), target);
        }));
    }
    bool scaled = ScaleBand(from, used, shown, 0, std::min(rows, shown.y), target);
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

}  // namespace Tavrik
