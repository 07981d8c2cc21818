/*
 * Keeps the registered web maps and moves their tiles between downloads, cache and charts. The
 * registry holds each map in a draw list, by name and by id; the frame renderer reaches its Draw
 * through installed hooks. LoadTile reads a tile from the cache; StoreTile puts a new one there
 * and can ask the charts waiting for it to draw again. A map's mutex guards its cache, pending
 * sets and ahead queue, and is released before g_renderMutex is taken. Tile tasks share ownership
 * of their map, so a removed map lives until they end.
 */
#include "net/web_map.h"

#include <algorithm>
#include <chrono>

#include "core/file_system.h"
#include "core/path.h"
#include "core/steady_clock.h"
#include "core/task_manager.h"
#include "net/web_map_layer.h"
#include "net/web_map_task.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_thread.h"
#include "store/config_db.h"

namespace Tavrik {

namespace {

// Compares addresses without reading `chart`, so StoreTile can ask about a pending key whose chart
// may be gone.
bool InChartList(const Chart* chart) {
    for (const Chart* at = GetChartList().first; at != nullptr; at = at->next) {
        if (at == chart) {
            return true;
        }
    }
    return false;
}

// Marks an attached chart for a new frame; a full one unless `layersOnlyMayStay`. Takes
// g_renderMutex, so no source's mutex may be held.
void RequestFrame(Chart& chart, bool layersOnlyMayStay) {
    std::lock_guard lock(g_renderMutex);
    if (!chart.IsAttached()) {
        return;
    }
    if (!layersOnlyMayStay && chart.renderState) {
        chart.renderState->layersOnly = false;
    }
    chart.frameReady = true;
    chart.dirty = true;
}

void WakeForNewFrame() {
    // Set before the wake, so that the render thread finds the request when it runs.
    g_abortFrame = true;
    RenderThread::Wake();
}

void InsertAt(std::vector<std::shared_ptr<WebMap>>& list, std::int32_t index, std::shared_ptr<WebMap> map) {
    // Positions out of range are clamped: in a list of three, -1 inserts at the front and 9 at the
    // end.
    const auto at = index <= 0 ? list.begin()
                               : list.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(list.size()));
    list.insert(at, std::move(map));
}

}  // namespace

WebMap::~WebMap() {
    // A mosaic being made ahead reads the cache: it ends first.
    ahead.Wait();
    // Every tile task holds its source, so none is left here to cancel: Remove cancelled them.
    std::lock_guard lock(mutex);
    pending.clear();
    cache.Flush();
}

void WebMap::ReleaseResting() noexcept {
    ahead.ReleaseSpare();
    scratch.tiles.Reset();
    // A mosaic shown by its scaled copy draws its composed image no more; patches of one without
    // it draw into the scaled copy alone, as into a mosaic made ahead.
    if (mosaic->scaledValid && mosaic->imageValid) {
        mosaic->image.Reset();
        mosaic->imageValid = false;
    }
}

WebMap::PixelHoldings WebMap::HeldPixels() {
    // Comes before the mutex is taken: a mosaic being made ahead reads the cache, and LoadTile
    // needs that mutex.
    ahead.Finish(std::chrono::hours(1));
    PixelHoldings held;
    held.mosaics = mosaic->PixelBytes() + ahead.PixelBytes() + scratch.tiles.BitmapBytes();
    std::lock_guard lock(mutex);
    held.decodedTiles = decoded.PixelBytes();
    return held;
}

bool WebMap::LoadTile(const TileKey& tile, TileRecord& record) {
    const std::string key = tile.CacheKeyText();
    std::lock_guard lock(mutex);
    if (const TileCache::Entry* entry = cache.Find(key)) {
        return DecodeTileRecord(entry->value.data(), entry->value.size(), record);
    }
    std::vector<std::uint8_t> value;
    // Decoded before it is cached, so a row that does not decode stays out of memory. It goes in
    // clean, because the database already has it and eviction need not write it again.
    if (!cache.ReadRow(key, value) || !DecodeTileRecord(value.data(), value.size(), record)) {
        return false;
    }
    cache.Put(key, std::move(value), false);
    return true;
}

bool WebMap::StoreTile(const TileKey& tile, const TileRecord& record, bool notify,
                       std::shared_ptr<const Image> picture) {
    // Charts are gathered under the map's mutex and marked after its release, because RequestFrame
    // takes g_renderMutex.
    std::vector<Chart*> waiting;
    {
        std::lock_guard lock(mutex);
        auto value = EncodeTileRecord(record);
        if (!value || !cache.Put(tile.CacheKeyText(), std::move(*value), true)) {
            return false;
        }
        if (picture) {
            decoded.Put(tile, std::move(picture));
        } else {
            // Without a new picture the old decoded one must go, or it would stand for a tile that
            // has been replaced.
            decoded.Forget(tile);
        }
        tilesChanged.Note(tile);
        if (notify) {
            for (const auto& [chart, tiles] : pending) {
                if (tiles.count(tile) != 0 && InChartList(chart)) {
                    waiting.push_back(const_cast<Chart*>(chart));
                }
            }
        }
    }
    if (!waiting.empty()) {
        for (Chart* chart : waiting) {
            // A base map's tile forces a full frame; an overlay's lets a layers-only frame stay
            // one.
            RequestFrame(*chart, !baseMap);
        }
        WakeForNewFrame();
    }
    return true;
}

void WebMap::ForgetPending(const TileKey& tile) {
    std::lock_guard lock(mutex);
    for (auto& [chart, tiles] : pending) {
        tiles.erase(tile);
    }
}

bool WebMap::AChartWaitsFor(const TileKey& tile) {
    std::lock_guard lock(mutex);
    return AChartWaitsForLocked(tile);
}

bool WebMap::AChartWaitsForLocked(const TileKey& tile) const {
    return std::any_of(pending.begin(), pending.end(), [&](const auto& entry) { return entry.second.count(tile) != 0; });
}

// Replaces the queue: tiles from an earlier call that have not started are dropped, running ones
// go on. aheadStarted_ keeps repeated calls from fetching a tile again; once over its limit it is
// emptied whole, after which a tile may be fetched anew. Tiles beyond kAheadWaiting are ignored,
// so the order of `tiles` is their priority.
void WebMap::FetchAhead(const std::vector<TileKey>& tiles) {
    {
        std::lock_guard lock(mutex);
        if (aheadStarted_.size() > kAheadStartedLimit) {
            aheadStarted_.clear();
        }
        aheadWaiting_.clear();
        for (const TileKey& tile : tiles) {
            if (aheadWaiting_.size() < kAheadWaiting && aheadStarted_.count(tile) == 0) {
                aheadWaiting_.push_back(tile);
            }
        }
    }
    StartAhead();
}

// Tiles are taken and counted under the mutex, so two callers at once cannot take the same queue
// entry or exceed kAheadRunning. Submission follows after the release.
void WebMap::StartAhead() {
    std::vector<TileKey> starting;
    {
        std::lock_guard lock(mutex);
        while (aheadRunning_ < kAheadRunning && !aheadWaiting_.empty()) {
            starting.push_back(aheadWaiting_.front());
            aheadStarted_.insert(aheadWaiting_.front());
            aheadWaiting_.pop_front();
            ++aheadRunning_;
        }
    }
    for (const TileKey& tile : starting) {
        SubmitTileTask(shared_from_this(), tile, true);
    }
}

void WebMap::AheadDownloadDone() {
    // Refills free slots first, so the test below succeeds only when the queue had nothing more to
    // give.
    StartAhead();
    if (!AheadEnded()) {
        return;
    }
    // The charts showing the map draw it once more, which composes the tiles around the view
    // ahead of a pan now that they are all here; a frame under way goes on.
    for (Chart* chart = GetChartList().first; chart != nullptr; chart = chart->next) {
        if (chart->webMap) {
            RequestFrame(*chart, !baseMap);
        }
    }
    RenderThread::Wake();
}

bool WebMap::AheadEnded() const {
    std::lock_guard lock(mutex);
    return aheadRunning_ == 0 && aheadWaiting_.empty();
}

WebMapRegistry::WebMapRegistry() : lastRefresh(SteadyNowNs()) {}

WebMapRegistry& WebMapRegistry::Instance() {
    static WebMapRegistry registry;
    return registry;
}

// Draw walks the lists without a lock, so the render thread is paused while they change. The map
// is added as a base map; a name already in use is refused.
bool WebMapRegistry::Modify(std::int32_t index, const WebMapDef& def) {
    bool added = false;
    WithRenderThreadPaused([&] { added = AddOrReplace(index, def, true); });
    return added;
}

bool WebMapRegistry::AddOrReplace(std::int32_t index, const WebMapDef& def, bool baseMap) {
    WebMapDef named = def;
    if (named.name.empty()) {
        named.name = named.domain;
    }
    if (Find(named.name)) {
        return false;
    }
    // Nothing is registered until every check has passed, so a refusal leaves the lists, the
    // lookups and nextId_ as they were.
    auto map = std::make_shared<WebMap>();
    map->def = named;
    if (named.memoryTileLimit < WebMapDef::kMinMemoryTiles) {
        return false;
    }
    // Set before Open, which refuses a row limit below twice this value; the whole addition then
    // fails.
    map->cache.SetMemoryLimit(named.memoryTileLimit);
    map->cache.Trim();
    if (named.cacheRowLimit >= 1) {
        const std::string folder = WithTrailingSlash(g_appFolder + "tiles");
        if (!MakeDirectory(folder, true) || !map->cache.Open(folder + named.name + ".db", named.cacheRowLimit)) {
            return false;
        }
    }
    map->id = nextId_++;
    map->baseMap = baseMap;
    InsertAt(baseMap ? baseMaps_ : overlays_, index, map);
    byName_[named.name] = map;
    byId_[map->id] = map;
    return true;
}

std::shared_ptr<WebMap> WebMapRegistry::Find(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

bool WebMapRegistry::Remove(const std::string& name, bool deleteCacheFile) {
    // This copy keeps the map alive while the registry drops its own references from the list and
    // both lookups.
    const std::shared_ptr<WebMap> map = Find(name);
    if (!map) {
        return false;
    }
    auto& list = std::find(baseMaps_.begin(), baseMaps_.end(), map) != baseMaps_.end() ? baseMaps_ : overlays_;
    list.erase(std::remove(list.begin(), list.end(), map), list.end());
    byName_.erase(name);
    byId_.erase(map->id);
    // Queued downloads go now; running ones end soon. Each still holds the source until it has
    // completed, so the source outlives its tasks.
    TaskManager::Instance().CancelTasks(kWebMapTaskType, false, map->id);
    TaskManager::Instance().CancelTasks(kWebMapTaskType, false, AheadTaskKey(map->id));
    if (deleteCacheFile) {
        std::lock_guard lock(map->mutex);
        // Copied before CloseDatabase clears it; the file is closed before it is deleted. With no
        // database left, the final Flush writes nothing, so the file does not come back.
        const std::string path = map->cache.Path();
        map->cache.CloseDatabase();
        if (!path.empty()) {
            RemoveFile(path);
        }
    }
    return true;
}

void WebMapRegistry::Clear() {
    // Names are copied first because Remove erases from byName_, which would break a loop over it.
    std::vector<std::string> names;
    for (const auto& [name, map] : byName_) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        Remove(name, false);
    }
    changed = false;
    lastRefresh = SteadyNowNs();
}

void WebMapRegistry::Draw(Canvas* canvas, Chart* chart, const ViewTransform* transform, bool fetch, bool baseMaps) {
    if (canvas == nullptr || chart == nullptr || transform == nullptr) {
        return;
    }
    for (const std::shared_ptr<WebMap>& listed : baseMaps ? baseMaps_ : overlays_) {
        if (RenderThread::AbortRequested()) {
            return;
        }
        const std::shared_ptr<WebMap> map = listed;
        DrawWebMapLayer(map, *canvas, *chart, *transform, fetch);
    }
}

void WebMapRegistry::ReleaseResting() noexcept {
    for (const auto* maps : {&baseMaps_, &overlays_}) {
        for (const std::shared_ptr<WebMap>& map : *maps) {
            map->ReleaseResting();
        }
    }
}

void WebMapRegistry::RefreshChart(Chart* chart) {
    if (chart == nullptr || !chart->IsAttached() || !chart->webMap) {
        return;
    }
    // Demands a full frame whatever kind of map changed; the wake below also aborts the frame
    // under way.
    RequestFrame(*chart, false);
    WakeForNewFrame();
}

bool WebMapRegistry::BaseMapPending() const {
    const TaskManager& tasks = TaskManager::Instance();
    // Looks for tasks under the map's own id; downloads filed under AheadTaskKey are not asked
    // about.
    return std::any_of(baseMaps_.begin(), baseMaps_.end(),
                       [&](const std::shared_ptr<WebMap>& map) { return tasks.HasTask(kWebMapTaskType, map->id); });
}

void InstallWebMapHooks() {
    FrameRenderHooks& hooks = GetFrameRenderHooks();
    // The hooks capture nothing and look up the registry on each call.
    hooks.drawWebMaps = [](Canvas& canvas, Chart& chart, const ViewTransform& transform, bool fetch, bool baseMaps) {
        WebMapRegistry::Instance().Draw(&canvas, &chart, &transform, fetch, baseMaps);
    };
    hooks.hasOverlayWebMap = [] { return WebMapRegistry::Instance().HasOverlays(); };
    hooks.baseWebMapPending = [] { return WebMapRegistry::Instance().BaseMapPending(); };
}

}  // namespace Tavrik
