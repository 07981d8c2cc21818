// The corner positions of the tiles are computed exactly (GCJ-02 and ellipsoid included), but
// the mosaic is drawn as one rectangle between its outer corners: the small difference between
// spherical and ellipsoidal Mercator inside one mosaic is not corrected.
#include "net/web_map_layer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "core/mercator_projection.h"
#include "core/task_manager.h"
#include "net/gcj02.h"
#include "net/mosaic_compose.h"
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

// The screen position of the north-west corner of tile (column, row) of level `zoom`.
IntPoint TileCorner(const WebMapDef& def, const ViewTransform& transform, std::uint8_t zoom, std::int64_t column,
                    std::int64_t row) {
    const double tileMetres = kTilePixels * kEquator / std::ldexp(1.0, zoom + 8);
    double x = static_cast<double>(column) * tileMetres - kHalfWorld;
    double y = kHalfWorld - static_cast<double>(row) * tileMetres;
    if (def.shiftToGcj) {
        GcjCornerToWgs(x, y);
    }
    if (!ChartsOnSphere()) {
        SwitchFigure(false, x, y, x, y);
    }
    return transform.WorldToScreen(x, y);
}

// The screen positions of the north-west corners of the candidate tiles and of the ones just
// beyond them; false when the frame was aborted meanwhile.
class CornerGrid {
public:
    explicit CornerGrid(const TileRange& range) : range_(range), rows_(range.lastRow - range.firstRow + 2) {}

    bool Build(const WebMapDef& def, const ViewTransform& transform, std::uint8_t zoom) {
        corners_.reserve(static_cast<std::size_t>((range_.lastColumn - range_.firstColumn + 2) * rows_));
        for (std::int64_t c = range_.firstColumn; c <= range_.lastColumn + 1; ++c) {
            for (std::int64_t r = range_.firstRow; r <= range_.lastRow + 1; ++r) {
                if (Aborted()) {
                    return false;
                }
                corners_.push_back(TileCorner(def, transform, zoom, c, r));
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
    TaskManager& tasks = TaskManager::Instance();
    for (const TileKey& tile : downloads) {
        if (map->AChartWaitsForLocked(tile)) {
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


// The tiles a pan's next frames may show besides the view's: on an axis the view moves along,
// four columns or rows ahead of it and two behind (a pan that turns back finds them); on an axis
// it keeps, one on each side. At rest, two on every side. The mosaic made ahead covers them.
constexpr std::int64_t kTilesAhead = 4;
constexpr std::int64_t kTilesBehind = 2;
constexpr std::int64_t kTilesAside = 1;
constexpr std::int64_t kTilesAround = 2;
// A pan starts its next mosaic once the current one holds no more than this many columns or rows
// ahead of the view: time enough to make it on a worker (some 20 ms for 15 x 8 tiles) even on a
// busy machine, while a pan by keys crosses a tile in two to three frames. Started sooner, one
// for each tile the view crosses, the mosaics' composing and scaling took the memory bandwidth
// the frames needed.
constexpr std::int64_t kTilesLeftToStartAhead = 2;
// How long a draw waits for the mosaic being made for its view before it composes the view's
// tiles itself: a mosaic made while its tiles are still being decoded can take several frames.
constexpr std::chrono::milliseconds kAheadWait{12};

// Which way a pan moves the view over the tiles: -1, 0 or 1 column and row.
struct PanDirection {
    int columns = 0;
    int rows = 0;
};

MosaicArea AheadOf(const MosaicArea& view, const PanDirection& direction) {
    if (direction.columns == 0 && direction.rows == 0) {
        return view.Grown(kTilesAround);
    }
    const auto before = [](int sign) { return sign > 0 ? kTilesBehind : sign < 0 ? kTilesAhead : kTilesAside; };
    const auto after = [](int sign) { return sign > 0 ? kTilesAhead : sign < 0 ? kTilesBehind : kTilesAside; };
    return view.Extended(before(direction.columns), before(direction.rows), after(direction.columns),
                         after(direction.rows));
}

// Where the tiles of an area lie on screen: between the north-west corners of its first tile and
// of the tile beyond its last.
struct ScreenBox {
    IntPoint from;
    IntPoint to;
    IntPoint Size() const noexcept { return IntPoint{to.x - from.x, to.y - from.y}; }
};

ScreenBox AreaOnScreen(const WebMapDef& def, const ViewTransform& transform, const MosaicArea& area) {
    return ScreenBox{TileCorner(def, transform, area.zoom, area.minColumn, area.minRow),
                     TileCorner(def, transform, area.zoom, area.maxColumn + 1, area.maxRow + 1)};
}

// How far downloads ahead reach: at rest, the tiles around the view that the mosaic made at rest
// holds, which the first frames of a pan show; along a pan, twice as far ahead as the mosaic made
// ahead, so that the mosaics made ahead later find their tiles cached rather than have them drawn
// in on the render thread as they arrive.
constexpr std::int64_t kDownloadsAhead = 2 * kTilesAhead;

MosaicArea DownloadsAheadOf(const MosaicArea& view, const PanDirection& direction) {
    if (direction.columns == 0 && direction.rows == 0) {
        return view.Grown(kTilesAround);
    }
    const auto before = [](int sign) { return sign < 0 ? kDownloadsAhead : kTilesAside; };
    const auto after = [](int sign) { return sign > 0 ? kDownloadsAhead : kTilesAside; };
    return view.Extended(before(direction.columns), before(direction.rows), after(direction.columns),
                         after(direction.rows));
}

// What one draw needs of the mosaic.
struct MosaicNeed {
    const WebMapDef& def;
    const ViewTransform& transform;
    MosaicArea inView;           // the tiles the view shows
    std::uint64_t tilesChanged;  // the map's count of stored and dropped tiles at the draw
    bool fetch;
    std::int64_t now;
    bool panning = false;        // the view moved since the last draw at this resolution
    PanDirection direction;      // and which way
    bool sameScale = false;      // the last draw was at this resolution

    // The decoded pictures kept: those of the mosaic made ahead and one more ring, so that the
    // next one decodes only the tiles that come into it, and those downloaded ahead, decoded as
    // they arrive.
    std::size_t DecodedCapacity() const {
        const MosaicArea mosaics = AheadOf(inView, direction).Grown(1);
        const MosaicArea downloads = DownloadsAheadOf(inView, direction);
        const std::int64_t columns = std::max(mosaics.maxColumn, downloads.maxColumn) -
                                     std::min(mosaics.minColumn, downloads.minColumn) + 1;
        const std::int64_t rows =
            std::max(mosaics.maxRow, downloads.maxRow) - std::min(mosaics.minRow, downloads.minRow) + 1;
        return static_cast<std::size_t>(columns * rows);
    }
};

// Whether the mosaic can be drawn for the need as it stands: it shows the view's tiles as they
// are cached now, and its scaled copy, where it has one, is the size its tiles cover on screen.
bool Serves(const WebMapMosaic& mosaic, const MosaicNeed& need) {
    if (!mosaic.Shows(need.inView, need.tilesChanged, need.fetch, need.now)) {
        return false;
    }
    if (!mosaic.scaledValid) {
        return mosaic.imageValid;
    }
    const IntPoint shown = AreaOnScreen(need.def, need.transform, mosaic.area).Size();
    return mosaic.scaled.Width() == shown.x && mosaic.scaled.Height() == shown.y;
}

// The view's tiles and one more column or row on each side the pan moves to.
MosaicArea OneTileAheadOf(const MosaicArea& view, const PanDirection& direction) {
    const auto side = [](int sign, int towards) -> std::int64_t { return sign == towards ? 1 : 0; };
    return view.Extended(side(direction.columns, -1), side(direction.rows, -1), side(direction.columns, 1),
                         side(direction.rows, 1));
}

// How many columns or rows `mosaic` holds beyond the view on the sides the pan moves to: the
// fewest of them.
std::int64_t TilesLeftAhead(const MosaicArea& mosaic, const MosaicArea& view, const PanDirection& direction) {
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    if (direction.columns != 0) {
        left = direction.columns > 0 ? mosaic.maxColumn - view.maxColumn : view.minColumn - mosaic.minColumn;
    }
    if (direction.rows != 0) {
        left = std::min(left, direction.rows > 0 ? mosaic.maxRow - view.maxRow : view.minRow - mosaic.minRow);
    }
    return left;
}

// Whether `area` holds tiles beyond `current` on a side the pan moves to.
bool ReachesFurther(const MosaicArea& area, const MosaicArea& current, const PanDirection& direction) {
    if (area.zoom != current.zoom) {
        return false;
    }
    return (direction.columns > 0 && area.maxColumn > current.maxColumn) ||
           (direction.columns < 0 && area.minColumn < current.minColumn) ||
           (direction.rows > 0 && area.maxRow > current.maxRow) || (direction.rows < 0 && area.minRow < current.minRow);
}

// Brings a mosaic that holds the view's tiles up to date when tiles were stored or dropped since
// it was made, drawing just those again; false when it still does not serve.
bool CatchUp(WebMap& map, WebMapMosaic& mosaic, const MosaicNeed& need) {
    // Tiles that arrived outside the view are drawn in once it reaches them; most are ahead of a
    // pan, whose mosaic made ahead draws them on its worker first.
    if (mosaic.valid && mosaic.area.Contains(need.inView)) {
        PatchMosaic(map, mosaic, need.tilesChanged, map.scratch.tiles, need.DecodedCapacity(), &need.inView);
    }
    return Serves(mosaic, need);
}

// Takes the mosaic made ahead as the current one when it has ended and serves the need.
void TakeAhead(WebMap& map, const MosaicNeed& need) {
    std::unique_ptr<WebMapMosaic> made = map.ahead.Take();
    if (made && CatchUp(map, *made, need)) {
        std::swap(made, map.mosaic);
    }
    map.ahead.Recycle(std::move(made));
}

// Makes `map.mosaic` serve the need: during a pan, the one made ahead for it once it is done;
// else the current one while it serves (so that the same view drawn again shows the same pixels);
// else the one made ahead, waited for a little; else one composed now of the view's tiles. The
// first ones are brought up to date first when tiles arrived meanwhile; a mosaic made ahead that
// does not serve goes back as the spare. False when composing was aborted or no image could be
// had.
bool EnsureMosaic(WebMap& map, const MosaicNeed& need) {
    // Taken as soon as it is done, though the current one still serves, the mosaic made ahead
    // lets the next one start while the pan has the whole of this one's way ahead to go, not
    // only once the view leaves the current one.
    if (need.panning && map.ahead.Makes(need.inView) && map.ahead.Ready() &&
        ReachesFurther(map.ahead.Area(), map.mosaic->area, need.direction)) {
        TakeAhead(map, need);
    }
    if (CatchUp(map, *map.mosaic, need)) {
        return true;
    }
    // The mosaic being made for this pan is often done sooner than one composed anew of the
    // view's tiles.
    if (map.ahead.Makes(need.inView)) {
        map.ahead.Finish(kAheadWait);
    }
    TakeAhead(map, need);
    if (Serves(*map.mosaic, need)) {
        return true;
    }
    WebMapMosaic& mosaic = *map.mosaic;
    // During a pan, one tile ahead of the view comes with it: composed of the view's tiles alone,
    // the mosaic would serve no further frame, and each frame would compose one itself while the
    // mosaic made ahead, started a frame before, is never done in time.
    const MosaicArea area = need.panning ? OneTileAheadOf(need.inView, need.direction) : need.inView;
    // One drawn scaled keeps only its scaled copy, as one made ahead does: composed strip by
    // strip straight into it, it needs no image of its own, whose pages would be new to each of
    // the mosaics that take turns as the current one.
    const IntPoint used = MosaicPixels(need.def, area);
    const IntPoint shown = AreaOnScreen(need.def, need.transform, area).Size();
    if (KeepsScaledCopy(used, shown)) {
        return ComposeScaledMosaic(map, area, mosaic, shown, need.DecodedCapacity(), true) && !Aborted();
    }
    return ComposeMosaic(map, area, mosaic, mosaic.image, need.DecodedCapacity(), true) && !Aborted();
}

// Notes in the need whether the view moved since the last draw at the same resolution, and which
// way: a pan, whose next frames the mosaic made ahead serves. The first frame at a new scale does
// not start one, so that the chart tiles it draws have the processors to themselves.
void NotePan(WebMap& map, MosaicNeed& need) {
    const ViewTransform& transform = need.transform;
    const double movedX = transform.originX - map.lastOriginX;
    const double movedY = transform.originY - map.lastOriginY;
    // A move of more than twice the view's size is a jump (a position centred, another chart
    // drawn): its way says nothing of the next frames.
    need.sameScale = transform.resolution == map.lastResolution;
    need.panning = need.sameScale && (movedX != 0 || movedY != 0) && std::abs(movedX) <= 2.0 * transform.width &&
                   std::abs(movedY) <= 2.0 * transform.height;
    if (need.panning) {
        // The world moves the other way on screen: to the left as the view moves east.
        const auto sign = [](double moved) { return moved < 0 ? 1 : moved > 0 ? -1 : 0; };
        need.direction = PanDirection{sign(movedX), sign(movedY)};
    }
    map.lastResolution = transform.resolution;
    map.lastOriginX = transform.originX;
    map.lastOriginY = transform.originY;
}

// Lists the tiles around the view that may be shown next and are not known to be cached (the
// mosaic's tiles that are not stale are) for downloading ahead, nearest the view first.
void ListDownloadsAhead(WebMap& map, const MosaicNeed& need, const TileRange& range) {
    const MosaicArea area = DownloadsAheadOf(need.inView, need.direction);
    const WebMapMosaic& mosaic = *map.mosaic;
    std::vector<TileKey> tiles;
    for (std::int64_t column = area.minColumn; column <= area.maxColumn; ++column) {
        for (std::int64_t row = area.minRow; row <= area.maxRow; ++row) {
            const TileKey tile{area.zoom, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)};
            const MosaicArea one{area.zoom, column, row, column, row};
            const bool known = mosaic.valid && mosaic.area.Contains(one) && mosaic.stale.count(tile) == 0;
            if (!need.inView.Contains(one) && !known) {
                tiles.push_back(tile);
            }
        }
    }
    SortNearestFirst(tiles, range);
    map.FetchAhead(tiles);
}

// Brings a mosaic just made ahead up to date with the tiles stored meanwhile (the downloads ahead
// of a pan arrive while it is made), drawing them in on its worker rather than leaving them to
// the frame that takes it: a few rounds, as more may arrive meanwhile, made anew once when
// drawing them in does not do. False when it could not be made.
bool CatchUpAhead(WebMap& map, WebMapMosaic& mosaic, MosaicScratch& scratch, std::size_t capacity,
                  const std::function<bool()>& makeAnew) {
    constexpr int kRounds = 3;
    bool madeAnew = false;
    for (int round = 0; round < kRounds; ++round) {
        std::uint64_t changes = 0;
        {
            std::lock_guard lock(map.mutex);
            changes = map.tilesChanged.Count();
        }
        if (changes == mosaic.tilesChanged || PatchMosaic(map, mosaic, changes, scratch.tiles, capacity)) {
            continue;
        }
        if (madeAnew) {
            break;
        }
        madeAnew = true;
        if (!makeAnew()) {
            return false;
        }
    }
    return true;
}

// Starts making the next mosaic of a pan, over the view's tiles and those ahead of it, once the
// current one holds few tiles ahead of the view and the next would reach further, unless one is
// being made. A magnified mosaic is drawn scaled each time and gains nothing from it.
// At rest, it is the view's tiles and two rings around them, started once the downloads ahead
// have ended, and not by the first frame at a new scale: a pan's first frames then find the rings
// composed and scaled.
void PrepareNextMosaic(WebMap& map, const MosaicNeed& need) {
    const WebMapMosaic& current = *map.mosaic;
    const MosaicArea next = AheadOf(need.inView, need.direction);
    const bool wanted = need.panning ? ReachesFurther(next, current.area, need.direction) &&
                                           TilesLeftAhead(current.area, need.inView, need.direction) <=
                                               kTilesLeftToStartAhead
                                     : need.sameScale && !current.area.Contains(next) && map.AheadEnded();
    if (!wanted || !current.valid || !current.scaledValid || current.tilesChanged != need.tilesChanged || Aborted()) {
        return;
    }
    // One made for a pan that has turned back since holds nothing beyond the current mosaic on
    // the side the pan now moves to: left untaken, it would keep the one this pan needs from
    // being started until the view leaves the current mosaic, whose draw would then compose and
    // scale a mosaic itself. At rest, one made for another view is of no use.
    if (map.ahead.Ready() && !map.ahead.Makes(next) &&
        (!need.panning || !ReachesFurther(map.ahead.Area(), current.area, need.direction))) {
        map.ahead.Recycle(map.ahead.Take());
    }
    if (map.ahead.Busy()) {
        return;
    }
    const IntPoint shown = AreaOnScreen(need.def, need.transform, next).Size();
    const std::size_t capacity = need.DecodedCapacity();
    // The map waits for the job before it goes (~WebMap), so the job may hold it by reference.
    map.ahead.Start(next, [&map, next, shown, capacity](WebMapMosaic& into, MosaicScratch& scratch) {
        const auto make = [&] { return ComposeScaledMosaic(map, next, into, shown, capacity, false); };
        const bool made = make() && CatchUpAhead(map, into, scratch, capacity, make);
        scratch.ReleaseComposed();
        return made;
    });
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
    MosaicNeed need{def, transform, MosaicArea{zoom, visible.minColumn, visible.minRow, visible.maxColumn, visible.maxRow},
                    0, fetch, static_cast<std::int64_t>(std::time(nullptr)), false, PanDirection{}, false};
    {
        std::lock_guard lock(map->mutex);
        need.tilesChanged = map->tilesChanged.Count();
    }
    NotePan(*map, need);
    if (!EnsureMosaic(*map, need)) {
        return;
    }
    WebMapMosaic& mosaic = *map->mosaic;
    const ScreenBox box = AreaOnScreen(def, transform, mosaic.area);
    const RectF onScreen{static_cast<float>(box.from.x), static_cast<float>(box.from.y), static_cast<float>(box.to.x),
                         static_cast<float>(box.to.y)};
    const float opacity = static_cast<float>(def.opacity) / 255.0f;
    const IntPoint shown = box.Size();
    const IntPoint used = MosaicPixels(def, mosaic.area);
    if (ScaleMosaic(mosaic, mosaic.image, used, shown)) {
        canvas.DrawImage(mosaic.scaled, onScreen, RectF{0, 0, static_cast<float>(shown.x), static_cast<float>(shown.y)},
                         opacity);
    } else {
        canvas.DrawImage(mosaic.image, onScreen, RectF{0, 0, static_cast<float>(used.x), static_cast<float>(used.y)},
                         opacity);
    }
    std::vector<TileKey> downloads;
    for (const TileKey& tile : visible.tiles) {
        if (mosaic.stale.count(tile) != 0) {
            downloads.push_back(tile);
        }
    }
    if (fetch && !downloads.empty() && !Aborted()) {
        UpdateDownloads(map, chart, downloads);
    }
    if (fetch && !Aborted()) {
        ListDownloadsAhead(*map, need, range);
    }
    PrepareNextMosaic(*map, need);
}

}  // namespace Tavrik
