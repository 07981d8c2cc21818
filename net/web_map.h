// The live web-map sources and their program-wide registry.
//
// A `WebMap` is one switched-on source: a copy of its definition, its tile cache and, for each
// chart that asked it for tiles, the set of tiles whose downloads that chart waits for. Its
// mutex guards the cache and the pending sets; it is taken by the layer drawing on the render
// thread, by the tile tasks on worker threads and by their completion on the UI thread, and is
// never held while g_renderMutex is taken. Sources are held by shared pointer: the registry's
// lists and maps, a drawing in progress and every tile task of the source each hold one.
//
// The registry keeps two ordered lists, base maps drawn beneath the charts and overlays drawn
// above them. They change only on the UI thread with the render thread paused, so the render
// thread reads them without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/tile_cache.h"
#include "net/web_map_def.h"
#include "net/web_map_mosaic.h"

class ViewTransform;

namespace Tavrik {

class Canvas;
class Chart;

// The task type of tile downloads.
inline constexpr std::int32_t kWebMapTaskType = 5;

class WebMap : public std::enable_shared_from_this<WebMap> {
public:
    WebMap() = default;
    // Flushes the cache (dirty tiles reach the cache database). The source's downloads were
    // cancelled when it was removed; each held it until it had completed.
    ~WebMap();
    WebMap(const WebMap&) = delete;
    WebMap& operator=(const WebMap&) = delete;

    // The cached record of the tile; false when it is not cached or its stored value is broken.
    bool LoadTile(const TileKey& tile, TileRecord& record);
    // Puts the record into the cache (dirty), and its decoded `picture` where the caller has one
    // among the decoded pictures, so that the render thread does not decode it; with `notify`,
    // asks every chart waiting for the tile for a new frame. False when nothing was stored.
    bool StoreTile(const TileKey& tile, const TileRecord& record, bool notify,
                   std::shared_ptr<const Image> picture = nullptr);
    // Drops the tile from every chart's pending set.
    void ForgetPending(const TileKey& tile);
    // Whether a chart waits for the tile: only then is a downloaded tile's picture worth decoding
    // before a frame asks for it. The second form is for a caller that holds the mutex.
    bool AChartWaitsFor(const TileKey& tile);
    bool AChartWaitsForLocked(const TileKey& tile) const;

    // Downloads ahead of the view: tiles the next frames of a pan (or the first of one) may show,
    // fetched while no chart waits for them, so that those frames find them cached and decoded
    // instead of waiting for them and drawing them into the mosaic as they arrive. The render
    // thread lists them, nearest first; at most kAheadRunning download at once, each one that
    // ends starting the next, so that the view's own downloads never queue behind many of them.
    static constexpr std::int32_t kAheadRunning = 4;
    static constexpr std::size_t kAheadWaiting = 128;
    // The tiles started ahead that are remembered; beyond, they are forgotten and may be started
    // again.
    static constexpr std::size_t kAheadStartedLimit = 4096;
    // The tiles to fetch ahead now, nearest first, in place of those listed before: the ones not
    // started yet (each tile is started once, whichever chart lists it). Starts downloads up to
    // the limit.
    void FetchAhead(const std::vector<TileKey>& tiles);
    // A download ahead completed: starts the next; once none runs or waits, asks the charts that
    // show web maps for a new frame. UI thread.
    void AheadDownloadDone();
    // A download ahead ended (its task goes). Any thread, any lock held.
    void AheadDownloadEnded() noexcept { --aheadRunning_; }
    // Whether no download ahead runs or waits.
    bool AheadEnded() const;

    // The bytes of pixels kept for drawing: the mosaics (the current one, the one made ahead and
    // the spare, with their scratch images) and the decoded tile pictures; waits for a mosaic being
    // made ahead. Render thread, or another thread while the render thread is paused.
    struct PixelHoldings {
        std::size_t mosaics = 0;
        std::size_t decodedTiles = 0;
    };
    PixelHoldings HeldPixels();
    // Lets go of the images a view at rest does not draw: the spare mosaic, the scratch images and
    // the composed image of a mosaic drawn from its scaled copy. Their buffers go back to the pixel
    // reserve, which keeps what a pan's first mosaics take within its bound. Render thread, or
    // another thread while the render thread is paused.
    void ReleaseResting() noexcept;

    std::int32_t id = 0;
    bool baseMap = true;
    WebMapDef def;
    mutable std::mutex mutex;
    TileCache cache;                                   // under mutex
    std::map<const Chart*, std::set<TileKey>> pending;  // under mutex
    DecodedTiles decoded;                              // under mutex
    // The tiles stored and dropped, so that a mosaic knows when it is out of date and by which.
    TileChanges tilesChanged;  // under mutex
    // The last mosaic and the next one, made ahead; only the thread that draws the maps (the
    // render thread) touches them.
    std::unique_ptr<WebMapMosaic> mosaic = std::make_unique<WebMapMosaic>();
    MosaicAhead ahead;
    // What the render thread draws in besides the mosaic: the tiles around those stored since
    // a mosaic was made, composed again before they are scaled into it.
    MosaicScratch scratch;
    // Where the last draw put the world (render thread only): a mosaic is made ahead only while
    // the view moves at one resolution.
    double lastResolution = 0;
    double lastOriginX = 0;
    double lastOriginY = 0;

private:
    // Starts waiting downloads ahead up to the limit.
    void StartAhead();

    std::deque<TileKey> aheadWaiting_;  // under mutex
    std::set<TileKey> aheadStarted_;    // under mutex
    std::atomic<std::int32_t> aheadRunning_{0};
};

class WebMapRegistry {
public:
    // Concurrent tile downloads (the tile task's running limit).
    static constexpr std::int32_t kTileTaskLimit = 8;

    static WebMapRegistry& Instance();

    // Adds the source as a base map at `index`, with the render thread paused; false when it
    // was refused or a source of that name exists.
    bool Modify(std::int32_t index, const WebMapDef& def);
    // Adds the source to the base maps or overlays at `index` (front for 0 or less, end for the
    // list's size or more). False, with nothing registered, for a taken name, a memory tile
    // limit below 8, or a cache folder or database that cannot be made. UI thread, render
    // thread paused.
    bool AddOrReplace(std::int32_t index, const WebMapDef& def, bool baseMap);
    std::shared_ptr<WebMap> Find(const std::string& name) const;
    // Unregisters the source; with `deleteCacheFile` its cache database file is deleted. UI
    // thread, render thread paused.
    bool Remove(const std::string& name, bool deleteCacheFile);
    // Unregisters every base map and overlay, keeping their cache files. The engine's shut-down
    // calls it: each source names the hosts and the application folder of the start that added
    // it, so the next start registers its own. UI thread, render thread stopped or paused.
    void Clear();
    // Draws the base maps or the overlays for the chart, in list order. Render thread.
    void Draw(Canvas* canvas, Chart* chart, const ViewTransform* transform, bool fetch, bool baseMaps);
    // ReleaseResting for every source. UI thread, render thread paused.
    void ReleaseResting() noexcept;
    // Asks an attached chart that shows web maps for a full new frame.
    static void RefreshChart(Chart* chart);

    bool HasOverlays() const noexcept { return !overlays_.empty(); }
    // Whether a download of a base map's tile is queued or running.
    bool BaseMapPending() const;
    const std::vector<std::shared_ptr<WebMap>>& BaseMaps() const noexcept { return baseMaps_; }
    const std::vector<std::shared_ptr<WebMap>>& Overlays() const noexcept { return overlays_; }

    // A tile request ended without a completed reply; read and cleared by the engine pump.
    std::atomic<bool> changed{false};
    // Steady-clock nanoseconds of the pump's last refresh.
    std::atomic<std::int64_t> lastRefresh{0};

private:
    WebMapRegistry();

    std::vector<std::shared_ptr<WebMap>> baseMaps_;
    std::vector<std::shared_ptr<WebMap>> overlays_;
    std::unordered_map<std::string, std::shared_ptr<WebMap>> byName_;
    std::unordered_map<std::int32_t, std::shared_ptr<WebMap>> byId_;
    std::int32_t nextId_ = 1;
};

// Installs the registry's drawing into the frame renderer's web-map hooks. UI thread, render
// thread paused or not running.
void InstallWebMapHooks();

}  // namespace Tavrik
