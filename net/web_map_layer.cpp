// The corner positions of the tiles are computed exactly (GCJ-02 and ellipsoid included), but
// the mosaic is drawn as one rectangle between its outer corners: the small difference between
// spherical and ellipsoidal Mercator inside one mosaic is not corrected.
#include "net/web_map_layer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "core/mercator_projection.h"
#include "core/task_manager.h"
#include "net/gcj02.h"
#include "net/web_map.h"
#include "net/web_map_task.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

constexpr double kHalfWorld = 20037508.342789;
constexpr double kClampLimit = 20037508.3427892;
constexpr double kEquator = 40075016.685578;
constexpr std::int32_t kTilePixels = 256;

double ClampToWorld(double value) { return std::clamp(value, -kClampLimit, kClampLimit); }

// The helpers' scratch projection, switched between ellipsoid and sphere as they need it.
MercatorProjection& Scratch() {
    thread_local MercatorProjection projection;
    return projection;
}

bool ChartsOnSphere() { return GetProjection().e == 0.0; }

// Mercator metres of one figure of the earth to those of the other (sphere to WGS-84 ellipsoid,
// or back), clamped to the world.
void SwitchFigure(bool toSphere, double x, double y, double& outX, double& outY) {
    MercatorProjection& projection = Scratch();
    double longitude = 0, latitude = 0;
    toSphere ? projection.SetWgs84() : projection.SetSphere();
    projection.Inverse(x, y, longitude, latitude);
    toSphere ? projection.SetSphere() : projection.SetWgs84();
    projection.Forward(longitude, latitude, outX, outY);
    outX = ClampToWorld(outX);
    outY = ClampToWorld(outY);
}

// Moves a corner of the GCJ-02 tiling back to WGS-84 by one step: the shift at the position,
// subtracted.
void GcjCornerToWgs(double& x, double& y) {
    MercatorProjection& projection = Scratch();
    projection.SetSphere();
    double longitude = 0, latitude = 0;
    projection.Inverse(x, y, longitude, latitude);
    double shiftedLatitude = 0, shiftedLongitude = 0;
    WgsToGcj(latitude, longitude, shiftedLatitude, shiftedLongitude);
    projection.Forward(longitude - (shiftedLongitude - longitude), latitude - (shiftedLatitude - latitude), x, y);
    x = ClampToWorld(x);
    y = ClampToWorld(y);
}

bool Aborted() { return RenderThread::AbortRequested(); }

struct TileRange {
    std::int64_t firstColumn = 0;
    std::int64_t firstRow = 0;
    std::int64_t lastColumn = 0;
    std::int64_t lastRow = 0;
};

TileRange CandidateTiles(const WebMapDef& def, const ViewTransform& transform, std::uint8_t zoom) {
    const WorldRect world = transform.ScreenRectToWorld(
        ScreenRect{static_cast<double>(transform.left), static_cast<double>(transform.top),
                   static_cast<double>(transform.left) + transform.width, static_cast<double>(transform.top) + transform.height},
        true);
    double west = world.minX, north = world.maxY, east = world.maxX, south = world.minY;
    if (!ChartsOnSphere()) {
        ToWebMercator(west, north, west, north);
        ToWebMercator(east, south, east, south);
    }
    if (def.shiftToGcj) {
        ToWebMercatorGcj(west, north, west, north);
        ToWebMercatorGcj(east, south, east, south);
    }
    const double metresPerPixel = kEquator / std::ldexp(1.0, zoom + 8);
    const std::int64_t lastIndex = (std::int64_t{1} << zoom) - 1;
    const auto index = [&](double metres) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(metres / metresPerPixel) / kTilePixels, 0, lastIndex);
    };
    return TileRange{index(ClampToWorld(west) + kHalfWorld), index(kHalfWorld - ClampToWorld(north)),
                     index(ClampToWorld(east) + kHalfWorld), index(kHalfWorld - ClampToWorld(south))};
}

// The screen positions of the north-west corners of the candidate tiles and of the ones just
// beyond them; false when the frame was aborted meanwhile.
class CornerGrid {
public:
    explicit CornerGrid(const TileRange& range) : range_(range), rows_(range.lastRow - range.firstRow + 2) {}

    bool Build(const WebMapDef& def, const ViewTransform& transform, std::uint8_t zoom) {
        const double tileMetres = kTilePixels * kEquator / std::ldexp(1.0, zoom + 8);
        const bool ellipsoid = !ChartsOnSphere();
        corners_.reserve(static_cast<std::size_t>((range_.lastColumn - range_.firstColumn + 2) * rows_));
        for (std::int64_t c = range_.firstColumn; c <= range_.lastColumn + 1; ++c) {
            for (std::int64_t r = range_.firstRow; r <= range_.lastRow + 1; ++r) {
                if (Aborted()) {
                    return false;
                }
                double x = static_cast<double>(c) * tileMetres - kHalfWorld;
                double y = kHalfWorld - static_cast<double>(r) * tileMetres;
                if (def.shiftToGcj) {
                    GcjCornerToWgs(x, y);
                }
                if (ellipsoid) {
                    SwitchFigure(false, x, y, x, y);
                }
                corners_.push_back(transform.WorldToScreen(x, y));
            }
        }
        return true;
    }

    const IntPoint& At(std::int64_t column, std::int64_t row) const {
        return corners_[static_cast<std::size_t>((column - range_.firstColumn) * rows_ + (row - range_.firstRow))];
    }

private:
    TileRange range_;
    std::int64_t rows_;
    std::vector<IntPoint> corners_;
};

struct VisibleTiles {
    std::vector<TileKey> tiles;
    std::int64_t minColumn = 0;
    std::int64_t minRow = 0;
    std::int64_t maxColumn = -1;
    std::int64_t maxRow = -1;
};

VisibleTiles FindVisibleTiles(const TileRange& range, const CornerGrid& grid, const ViewTransform& transform,
                              std::uint8_t zoom) {
    VisibleTiles visible;
    const std::int32_t viewRight = transform.left + transform.width;
    const std::int32_t viewBottom = transform.top + transform.height;
    for (std::int64_t c = range.firstColumn; c <= range.lastColumn; ++c) {
        for (std::int64_t r = range.firstRow; r <= range.lastRow; ++r) {
            const IntPoint& topLeft = grid.At(c, r);
            const IntPoint& bottomRight = grid.At(c + 1, r + 1);
            if (!(topLeft.x < viewRight && transform.left < bottomRight.x && topLeft.y < viewBottom &&
                  transform.top < bottomRight.y)) {
                continue;
            }
            if (visible.tiles.empty()) {
                visible.minColumn = visible.maxColumn = c;
                visible.minRow = visible.maxRow = r;
            }
            visible.minColumn = std::min(visible.minColumn, c);
            visible.maxColumn = std::max(visible.maxColumn, c);
            visible.minRow = std::min(visible.minRow, r);
            visible.maxRow = std::max(visible.maxRow, r);
            visible.tiles.push_back(TileKey{zoom, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)});
        }
    }
    return visible;
}

// Nearest to the centre of the candidate range first, so the middle of the view downloads
// first; ties by column ascending, then row descending. The distance is taken in unsigned
// 32-bit arithmetic.
void SortNearestFirst(std::vector<TileKey>& tiles, const TileRange& range) {
    const auto centreColumn = static_cast<std::uint32_t>((range.firstColumn + range.lastColumn) / 2);
    const auto centreRow = static_cast<std::uint32_t>((range.firstRow + range.lastRow) / 2);
    const auto distance = [&](const TileKey& tile) {
        const std::uint32_t dx = tile.x - centreColumn;
        const std::uint32_t dy = tile.y - centreRow;
        return dx * dx + dy * dy;
    };
    std::sort(tiles.begin(), tiles.end(), [&](const TileKey& a, const TileKey& b) {
        const std::uint32_t da = distance(a), db = distance(b);
        if (da != db) return da < db;
        if (a.x != b.x) return a.x < b.x;
        return a.y > b.y;
    });
}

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

// The mosaic of the visible tiles fills this many pixels at the top left of the mosaic's image.
IntPoint MosaicPixels(const WebMapDef& def, const VisibleTiles& visible) {
    const std::int32_t scale = def.doubleSizeTiles ? 2 : 1;
    return IntPoint{static_cast<std::int32_t>(visible.maxColumn - visible.minColumn + 1) * kTilePixels * scale,
                    static_cast<std::int32_t>(visible.maxRow - visible.minRow + 1) * kTilePixels * scale};
}

// Composes the cached tiles into the map's mosaic and lists those to download (all of them,
// whether this draw fetches or not); false when aborted, leaving no mosaic.
bool ComposeMosaic(WebMap& map, const VisibleTiles& visible, const MosaicArea& area) {
    WebMapMosaic& mosaic = map.mosaic;
    mosaic.Invalidate();
    const std::int32_t scale = map.def.doubleSizeTiles ? 2 : 1;
    const IntPoint size = MosaicPixels(map.def, visible);
    // The image only grows: a pan shows a column or row of tiles more or less every few frames,
    // and a new image each time would cost its first touch of every page again.
    if ((mosaic.image.Width() < size.x || mosaic.image.Height() < size.y) &&
        !mosaic.image.Create(std::max(size.x, mosaic.image.Width()), std::max(size.y, mosaic.image.Height()))) {
        return false;
    }
    Canvas canvas;
    if (!canvas.BeginImage(mosaic.image)) {
        return false;
    }
    {
        std::lock_guard lock(map.mutex);
        mosaic.tilesChanged = map.tilesChanged;
        // The view's tiles and a ring around them stay decoded for the next draws of a pan.
        map.decoded.SetCapacity(visible.tiles.size() * 2);
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    mosaic.firstExpiry = -1;
    mosaic.downloads.clear();
    canvas.BeginDraw();
    EndDrawGuard endDraw(canvas);
    canvas.Clear(0, 0, 0, 0);
    for (const TileKey& tile : visible.tiles) {
        if (Aborted()) {
            return false;
        }
        std::int64_t expiry = -1;
        bool stale = false;
        const std::shared_ptr<const Image> picture = TilePicture(map, tile, now, expiry, stale);
        if (stale) {
            mosaic.downloads.push_back(tile);
        } else if (expiry >= 0 && (mosaic.firstExpiry < 0 || expiry < mosaic.firstExpiry)) {
            mosaic.firstExpiry = expiry;
        }
        if (picture) {
            canvas.DrawImageAt(*picture, static_cast<float>((tile.x - visible.minColumn) * kTilePixels * scale),
                               static_cast<float>((tile.y - visible.minRow) * kTilePixels * scale), 1.0f);
        }
    }
    mosaic.area = area;
    mosaic.valid = true;
    return true;
}

// The mosaic's `used` pixels scaled to `shown`, its size on screen, in `mosaic.scaled`, as one
// scaled draw of the mosaic would show them there; made once per mosaic and size. False when the
// mosaic is magnified (beyond the service's top level), where a scaled copy would be larger than
// the mosaic itself and is drawn scaled each time instead, or when no image can be had.
bool ScaleMosaic(WebMapMosaic& mosaic, const IntPoint& used, const IntPoint& shown) {
    if (mosaic.scaledValid && mosaic.scaled.Width() == shown.x && mosaic.scaled.Height() == shown.y) {
        return true;
    }
    mosaic.scaledValid = false;
    if (shown.x <= 0 || shown.y <= 0 ||
        static_cast<std::int64_t>(shown.x) * shown.y > static_cast<std::int64_t>(used.x) * used.y ||
        !mosaic.scaled.Create(shown.x, shown.y)) {
        return false;
    }
    Canvas canvas;
    if (!canvas.BeginImage(mosaic.scaled)) {
        return false;
    }
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 0);
    canvas.DrawImage(mosaic.image, RectF{0, 0, static_cast<float>(shown.x), static_cast<float>(shown.y)},
                     RectF{0, 0, static_cast<float>(used.x), static_cast<float>(used.y)}, 1.0f);
    canvas.EndDraw();
    canvas.ReleaseTarget();
    mosaic.scaled.ScanOpaque();
    mosaic.scaledValid = true;
    return true;
}

// Starts the downloads this chart needs that no chart waits for yet, and cancels those it asked
// for before and no longer needs, unless another chart still waits for them.
void UpdateDownloads(const std::shared_ptr<WebMap>& map, Chart& chart, const std::vector<TileKey>& downloads) {
    std::lock_guard lock(map->mutex);
    for (auto at = map->pending.begin(); at != map->pending.end();) {
        const Chart* owner = at->first;
        bool listed = false;
        for (const Chart* c = GetChartList().first; c != nullptr && !listed; c = c->next) {
            listed = c == owner && c->webMap;
        }
        at = listed ? std::next(at) : map->pending.erase(at);
    }
    std::set<TileKey>& mine = map->pending[&chart];
    const auto anyChartWaits = [&](const TileKey& tile) {
        return std::any_of(map->pending.begin(), map->pending.end(),
                           [&](const auto& entry) { return entry.second.count(tile) != 0; });
    };
    TaskManager& tasks = TaskManager::Instance();
    for (const TileKey& tile : downloads) {
        if (anyChartWaits(tile)) {
            mine.erase(tile);
            continue;
        }
        SubmitTileTask(map, tile);
    }
    for (const TileKey& tile : mine) {
        bool otherWaits = false;
        for (const auto& [owner, tiles] : map->pending) {
            otherWaits = otherWaits || (owner != &chart && tiles.count(tile) != 0);
        }
        if (!otherWaits) {
            WebMapTask probe;
            probe.source = map;
            probe.tile = tile;
            tasks.Cancel(&probe);
        }
    }
    mine = std::set<TileKey>(downloads.begin(), downloads.end());
}

}  // namespace

EndDrawGuard::~EndDrawGuard() {
    canvas_.EndDraw();
}

void ToWebMercator(double x, double y, double& outX, double& outY) {
    SwitchFigure(true, x, y, outX, outY);
}

void ToWebMercatorGcj(double x, double y, double& outX, double& outY) {
    MercatorProjection& projection = Scratch();
    double longitude = 0, latitude = 0;
    projection.SetSphere();
    projection.Inverse(x, y, longitude, latitude);
    double shiftedLatitude = 0, shiftedLongitude = 0;
    WgsToGcj(latitude, longitude, shiftedLatitude, shiftedLongitude);
    projection.Forward(shiftedLongitude, shiftedLatitude, outX, outY);
    outX = ClampToWorld(outX);
    outY = ClampToWorld(outY);
}

std::uint8_t ChooseWebMapZoom(const WebMapDef& def, std::uint32_t worldPixels, float pixelSizeMm) {
    const std::uint8_t top = std::min(def.maxZoom, WebMapDef::kTopZoom);
    if (def.minZoom > top) {
        return top;
    }
    const auto view = static_cast<double>(worldPixels);
    std::uint8_t zoom = def.minZoom;
    double width = std::ldexp(static_cast<double>(kTilePixels), zoom);
    while (zoom < top && width < view) {
        ++zoom;
        width *= 2;
    }
    if (zoom == top) {
        return top;  // no level below the top reached the view: the top, magnified if need be
    }
    while (zoom > def.minZoom && pixelSizeMm * kTilePixels * view / width < def.minTileSizeMm) {
        --zoom;
        width /= 2;
    }
    return zoom;
}

void DrawWebMapLayer(const std::shared_ptr<WebMap>& map, Canvas& canvas, Chart& chart, const ViewTransform& transform,
                     bool fetch) {
    if (!map) {
        return;
    }
    const WebMapDef& def = map->def;
    const std::uint8_t zoom = ChooseWebMapZoom(def, transform.WorldWidthPixels(), g_pixelSizeMm);
    const TileRange range = CandidateTiles(def, transform, zoom);
    CornerGrid grid(range);
    if (!grid.Build(def, transform, zoom)) {
        return;
    }
    VisibleTiles visible = FindVisibleTiles(range, grid, transform, zoom);
    if (visible.tiles.empty()) {
        return;
    }
    SortNearestFirst(visible.tiles, range);
    const MosaicArea area{zoom, visible.minColumn, visible.minRow, visible.maxColumn, visible.maxRow};
    std::uint64_t tilesChanged = 0;
    {
        std::lock_guard lock(map->mutex);
        tilesChanged = map->tilesChanged;
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    if (!map->mosaic.Shows(area, tilesChanged, fetch, now) && !ComposeMosaic(*map, visible, area)) {
        return;
    }
    if (Aborted()) {
        return;
    }
    const IntPoint& from = grid.At(visible.minColumn, visible.minRow);
    const IntPoint& to = grid.At(visible.maxColumn + 1, visible.maxRow + 1);
    const RectF onScreen{static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
                         static_cast<float>(to.y)};
    const float opacity = static_cast<float>(def.opacity) / 255.0f;
    const IntPoint shown{to.x - from.x, to.y - from.y};
    if (ScaleMosaic(map->mosaic, MosaicPixels(def, visible), shown)) {
        canvas.DrawImage(map->mosaic.scaled, onScreen,
                         RectF{0, 0, static_cast<float>(shown.x), static_cast<float>(shown.y)}, opacity);
    } else {
        const IntPoint used = MosaicPixels(def, visible);
        canvas.DrawImage(map->mosaic.image, onScreen,
                         RectF{0, 0, static_cast<float>(used.x), static_cast<float>(used.y)}, opacity);
    }
    if (fetch && !map->mosaic.downloads.empty() && !Aborted()) {
        UpdateDownloads(map, chart, map->mosaic.downloads);
    }
}

}  // namespace Tavrik
