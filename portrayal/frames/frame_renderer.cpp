// One frame, step by step (see FrameDrawer): the images sized and the old picture moved to the new
// view, then either the layers over the finished chart picture, or the background, the label
// layer, the layers and the tiles, and the complete chart picture for the next layers-only frame.
#include "portrayal/frames/frame_renderer.h"

#include <algorithm>
#include <mutex>

#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/frames/tile_drawing.h"
#include "portrayal/frames/tile_workers.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {

std::int32_t g_tileSize = 256;
std::int32_t g_tilesInserted = 0;

FrameRenderHooks& GetFrameRenderHooks() {
    static FrameRenderHooks hooks;
    return hooks;
}

std::int32_t TilesBetweenTrims(std::int32_t tileSize) noexcept {
    const std::int64_t tileBytes = static_cast<std::int64_t>(tileSize) * 4 * tileSize;
    return std::max(8, RenderTileCache::StoredBudget(tileBytes) / 8);
}

namespace {

bool Aborted() noexcept { return RenderThread::AbortRequested(); }

// The state of one frame in progress, with the steps that draw it. A frame runs:
//   1. Prepare: the tile canvas and the cache for this tile size and background;
//   2. TakeSnapshot: under g_renderMutex, the view's images sized to it, its transform copied and
//      the old picture moved or scaled to the new view;
//   3. the tiles that cover the snapshot, nearest the centre first;
//   4. a layers-only frame over the finished chart picture (LayersOnlyFrame), or a full frame
//      (FullFrame): background, label layer, layers, cached tiles, missing tiles (side by side
//      on the worker threads when there are several and the passes allow it), then the complete
//      chart picture rebuilt for the next layers-only frame. A full frame whose tiles
//      are all cached (most frames of a pan) builds the chart picture at once and shows it with
//      the layers over it (FrameFromCache): nothing is slow enough there to be worth showing in
//      steps.
class FrameDrawer {
public:
    FrameDrawer(ChartRenderState& state, std::vector<std::uint64_t>& tiles, ImageCanvas& tileCanvas,
                RenderTileSet& tileSet, TileWorkers* workers)
        : state_(state), view_(state.Owner()), tiles_(tiles), tileCanvas_(tileCanvas), tileSet_(tileSet),
          workers_(workers), hooks_(GetFrameRenderHooks()), cache_(g_renderTileCache) {}

    bool Draw();

private:
    enum class Snapshot { kTaken, kEmptyView, kNoImages, kAborted };

    // Step 1. False when the tile canvas cannot be made or the cache not configured.
    bool Prepare();

    // Step 2.
    Snapshot TakeSnapshot();
    // Images sized to the view; false when they cannot be made.
    bool AdjustImages(std::int32_t width, std::int32_t height);
    bool CreateImages(std::uint32_t width, std::uint32_t height);
    bool ResizeImages(std::uint32_t width, std::uint32_t height, bool grew);
    void MoveOldPicture(const ViewTransform& before);

    // Step 4, layers only.
    bool LayersOnlyFrame();
    bool WantsLayers() const;
    void DrawLayers(Canvas& canvas);
    // Back = base with the layers over it, then back and front exchanged.
    void ShowBaseWithLayers();

    // Step 4, full frame of cached tiles.
    bool AllTilesCached() const;
    bool FrameFromCache();

    // Step 4, full frame.
    bool FullFrame();
    void DrawBackground();
    // On `target`, left drawing: the old picture while a switched web map may still lack tiles,
    // else the display background; then the base web maps, asking for their missing tiles.
    void DrawBackgroundOn(ImageCanvas& target);
    // Begins drawing on the base for the cached tiles: the background and the base web map
    // first, unless the tiles hide them everywhere.
    void BeginBaseUnderTiles();
    // Whether the frame's cached tiles are all known to be opaque and cover the whole view.
    bool TilesHideBackground();
    void DrawLabelLayer();
    void DrawLayersOnBase();
    void ComposeCachedTiles();
    void DrawMissingTiles();
    // The tiles the cache lacks, handed to the workers to be drawn while this thread draws the
    // background, the label layer and the layers (`beforeLabels`) or once it has; nothing when
    // they are to be drawn one after another.
    void StartMissingTiles(bool beforeLabels);
    // Draws on this thread too and takes the started tiles in order; false when none were started.
    // Every frame that started them finishes them, abandoned or not.
    bool FinishMissingTiles();
    // One tile pass on `target`; true when it drew anything.
    bool DrawTile(std::uint64_t tile, ImageCanvas& target) const;
    // A missing tile just drawn on `canvas`, on screen and into the cache.
    void TakeTile(std::uint64_t tile, ImageCanvas& canvas, bool drawn);
    void StoreTile(std::uint64_t tile, bool drawn, Image& image);
    void RebuildBase();
    // Back = base, so that the front can be composed again from the rebuilt base.
    void CopyBaseToBack();
    // The cached tiles of the snapshot on the base; false when one is missing.
    bool DrawCachedTilesOn(Canvas& base);
    // Front = rebuilt base, then back.
    void ShowRebuiltBase();
    void TrimCache();

    // Step 5, during a pan: the stored tiles one tile beyond the view, on the sides new ground
    // comes in from, are decoded ahead on a thread of their own for the frame that first shows
    // them, which would otherwise decode each before drawing it.
    void DecodeTilesAhead();

    // Fetches a tile; the cache kind. `image` receives the image that holds its pixels: the
    // cache's decoded copy of a stored tile, or else the tile canvas, filled.
    int FetchTile(RenderTileCache::Group* group, std::uint64_t tile, const Image*& image);
    // Front = back, then the tile image (when there is one) at its place, then base, within the
    // tile's rectangle.
    void Compose(std::uint64_t tile, const Image* tileImage);
    // Clears the dirty flag unless the view changed since the snapshot was taken.
    void ClearDirty();
    bool Finish() const { return !view_.dirty; }

    ChartRenderState& state_;
    Chart& view_;
    std::vector<std::uint64_t>& tiles_;
    ImageCanvas& tileCanvas_;
    RenderTileSet& tileSet_;
    TileWorkers* workers_;
    // The tiles started on the workers, in the frame's order, and what the workers do with them.
    std::vector<std::uint64_t> started_;
    TileWorkers::Run run_;
    bool tilesStarted_ = false;
    const FrameRenderHooks& hooks_;
    RenderTileCache* cache_;
    Rgba background_;
    std::int32_t tileSize_ = 0;
    std::uint64_t changesAtSnapshot_ = 0;
    // Where new ground comes into the view after a pan at one scale: -1, 0 or 1 across and down.
    std::int32_t newGroundX_ = 0;
    std::int32_t newGroundY_ = 0;
};

bool FrameDrawer::Draw() {
    if (!Prepare()) {
        state_.imagesUnavailable = true;
        return true;
    }
    switch (TakeSnapshot()) {
        case Snapshot::kEmptyView:
            return true;
        case Snapshot::kNoImages:
            // Give up the frame; the view stays dirty and the loop waits before trying again.
            state_.imagesUnavailable = true;
            return true;
        case Snapshot::kAborted:
            return Finish();
        case Snapshot::kTaken:
            break;
    }
    if (Aborted()) {
        return Finish();
    }
    const ViewTransform& snapshot = state_.snapshot;
    CollectRenderTiles(tileSet_,
                       ::PixelRect{snapshot.left, snapshot.top, snapshot.left + snapshot.width, snapshot.top + snapshot.height},
                       snapshot, tileSize_);
    view_.dirty = true;
    return state_.layersOnly ? LayersOnlyFrame() : FullFrame();
}

// Step 1.

bool FrameDrawer::Prepare() {
    tiles_.clear();
    background_ = ResolveBackgroundColor();
    tileSize_ = g_tileSize;
    if (tileCanvas_.IsValid() && tileCanvas_.Width() != tileSize_) {
        tileCanvas_.Resize(0, 0);
    }
    if (!tileCanvas_.IsValid() && (tileSize_ < 1 || !tileCanvas_.Resize(static_cast<std::uint32_t>(tileSize_),
                                                                         static_cast<std::uint32_t>(tileSize_)))) {
        return false;
    }
    return cache_ == nullptr || cache_->Configure(tileSize_, background_);
}

// Step 2.

FrameDrawer::Snapshot FrameDrawer::TakeSnapshot() {
    std::lock_guard lock(g_renderMutex);
    const std::int32_t width = view_.transform.width;
    const std::int32_t height = view_.transform.height;
    if (width <= 0 || height <= 0) {
        return Snapshot::kEmptyView;
    }
    if (!AdjustImages(width, height)) {
        return Snapshot::kNoImages;
    }
    if (Aborted()) {
        return Snapshot::kAborted;
    }
    const ViewTransform before = state_.snapshot;
    state_.snapshot.CopyFrom(view_.transform);
    changesAtSnapshot_ = view_.viewChanges;
    if (!before.SameAs(state_.snapshot)) {
        MoveOldPicture(before);
        if (before.resolution == state_.snapshot.resolution) {
            // The world moves on screen with the origin: moved left, it shows new ground on the right.
            const auto side = [](double moved) { return moved < 0 ? 1 : moved > 0 ? -1 : 0; };
            newGroundX_ = side(state_.snapshot.originX - before.originX);
            newGroundY_ = side(state_.snapshot.originY - before.originY);
        }
    }
    return Snapshot::kTaken;
}

bool FrameDrawer::AdjustImages(std::int32_t width, std::int32_t height) {
    const ImageCanvas& front = state_.Front();
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    if (!front.IsValid()) {
        return CreateImages(w, h);
    }
    if (front.Width() != width || front.Height() != height) {
        return ResizeImages(w, h, width > front.Width() || height > front.Height());
    }
    return true;
}

bool FrameDrawer::CreateImages(std::uint32_t width, std::uint32_t height) {
    view_.dirty = true;
    state_.layersOnly = false;
    if (!state_.Front().Resize(width, height)) {
        return false;
    }
    state_.ClearFront(background_);
    if (!state_.Back().Resize(width, height) || !state_.Base().Resize(width, height)) {
        return false;
    }
    view_.frameReady = true;
    return true;
}

bool FrameDrawer::ResizeImages(std::uint32_t width, std::uint32_t height, bool grew) {
    // A resized window keeps the old picture where it was until the new frame arrives.
    ImageCanvas& front = state_.Front();
    ImageCanvas& back = state_.Back();
    view_.dirty = true;
    state_.layersOnly = false;
    if (back.IsValid()) {
        back.GetCanvas().BeginDraw();
        back.GetCanvas().DrawImageAt(front.GetImage(), 0, 0, 1.0f);
        back.GetCanvas().EndDraw();
    }
    if (!front.Resize(width, height)) {
        return false;
    }
    Canvas& canvas = front.GetCanvas();
    canvas.BeginDraw();
    if (grew) {
        canvas.Clear(background_.r, background_.g, background_.b, background_.a);
    }
    if (back.IsValid()) {
        canvas.DrawImageAt(back.GetImage(), 0, 0, 1.0f);
    }
    canvas.EndDraw();
    if (!back.Resize(width, height) || !state_.Base().Resize(width, height)) {
        return false;
    }
    view_.frameReady = true;
    return true;
}

void FrameDrawer::MoveOldPicture(const ViewTransform& before) {
    view_.dirty = true;
    state_.layersOnly = false;
    if (before.resolution != state_.snapshot.resolution) {
        state_.ReprojectFrame(before, state_.snapshot);
    } else {
        state_.ShiftFrame(before, state_.snapshot);
    }
    view_.frameReady = true;
}

// Step 4, layers only.

bool FrameDrawer::LayersOnlyFrame() {
    if (Aborted()) {
        return false;
    }
    if (!WantsLayers()) {
        ClearDirty();
        return Finish();
    }
    ShowBaseWithLayers();
    return Finish();
}

void FrameDrawer::ShowBaseWithLayers() {
    state_.Back().GetImage().CopyPixelsFrom(state_.Base().GetImage());
    Canvas& back = state_.Back().GetCanvas();
    back.BeginDraw();
    DrawLayers(back);
    back.EndDraw();
    if (!Aborted()) {
        std::lock_guard lock(g_renderMutex);
        state_.SwapFrontAndBack();
        view_.frameReady = true;
        if (view_.viewChanges == changesAtSnapshot_) {
            view_.dirty = false;
        }
    }
}

bool FrameDrawer::WantsLayers() const {
    return !view_.renderLayers.Empty() || (view_.webMap && hooks_.hasOverlayWebMap && hooks_.hasOverlayWebMap());
}

void FrameDrawer::DrawLayers(Canvas& canvas) {
    for (std::int32_t i = 0; i < view_.renderLayers.Count() && !Aborted(); ++i) {
        if (const auto layer = view_.renderLayers.At(i)) {
            layer->Draw(canvas, view_, state_.snapshot);
        }
    }
    if (view_.webMap && hooks_.drawWebMaps && !Aborted()) {
        hooks_.drawWebMaps(canvas, view_, state_.snapshot, true, false);
    }
}

// Step 4, full frame.

bool FrameDrawer::FullFrame() {
    if (AllTilesCached()) {
        return FrameFromCache();
    }
    if (!Aborted()) {
        StartMissingTiles(true);
    }
    if (!Aborted()) {
        DrawBackground();
    }
    if (!Aborted()) {
        DrawLabelLayer();
    }
    if (WantsLayers() && !Aborted()) {
        DrawLayersOnBase();
    }
    if (!Aborted() && !tileSet_.tiles.empty()) {
        ComposeCachedTiles();
        DrawMissingTiles();
    }
    FinishMissingTiles();
    if (!Aborted()) {
        ClearDirty();
        state_.layersOnly = true;
        RebuildBase();
    }
    TrimCache();
    return Finish();
}

bool FrameDrawer::AllTilesCached() const {
    if (tileSet_.tiles.empty()) {
        return true;
    }
    const RenderTileCache::Group* group = cache_ != nullptr ? cache_->GetGroup(tileSet_.groupKey, false) : nullptr;
    return group != nullptr && std::all_of(tileSet_.tiles.begin(), tileSet_.tiles.end(), [&](std::uint64_t tile) {
               return group->Find(tile, nullptr, nullptr) != kTileAbsent;
           });
}

bool FrameDrawer::FrameFromCache() {
    state_.layersOnly = true;
    BeginBaseUnderTiles();
    Canvas& base = state_.Base().GetCanvas();
    const bool complete = DrawCachedTilesOn(base) && !Aborted();
    if (complete && hooks_.labelPass) {
        hooks_.labelPass(view_, state_.snapshot, base);
    }
    base.EndDraw();
    if (!complete || Aborted()) {
        // The moved old picture stays on screen and the view dirty: the next frame draws again.
        state_.layersOnly = false;
        return Finish();
    }
    ShowBaseWithLayers();
    TrimCache();
    DecodeTilesAhead();
    return Finish();
}

void FrameDrawer::DrawBackground() {
    DrawBackgroundOn(state_.Back());
    state_.Back().GetCanvas().EndDraw();
}

void FrameDrawer::DrawBackgroundOn(ImageCanvas& target) {
    const bool keepOldPicture = view_.webMap && view_.webMapSwitched;
    if (keepOldPicture) {
        std::lock_guard lock(g_renderMutex);
        target.GetImage().CopyPixelsFrom(state_.Front().GetImage());
    }
    Canvas& canvas = target.GetCanvas();
    canvas.BeginDraw();
    if (!keepOldPicture) {
        canvas.Clear(background_.r, background_.g, background_.b, background_.a);
    }
    if (view_.webMap && hooks_.drawWebMaps) {
        hooks_.drawWebMaps(canvas, view_, state_.snapshot, true, true);
    }
}

void FrameDrawer::BeginBaseUnderTiles() {
    if (TilesHideBackground()) {
        state_.Base().GetCanvas().BeginDraw();
        return;
    }
    DrawBackgroundOn(state_.Base());
}

bool FrameDrawer::TilesHideBackground() {
    RenderTileCache::Group* group = cache_ != nullptr ? cache_->GetGroup(tileSet_.groupKey, false) : nullptr;
    if (group == nullptr) {
        return false;
    }
    // The tiles are squares of one grid: the areas they cover within the view add up to the
    // view's own only when nothing is left uncovered.
    const std::int64_t width = state_.snapshot.width;
    const std::int64_t height = state_.snapshot.height;
    std::int64_t covered = 0;
    for (const std::uint64_t tile : tileSet_.tiles) {
        const IntPoint at = tileSet_.TopLeft(tile, tileSize_);
        // The part of the tile in view, in the tile's pixels.
        const IntRect part{std::max(0, -at.x), std::max(0, -at.y),
                           static_cast<std::int32_t>(std::min<std::int64_t>(tileSize_, width - at.x)),
                           static_cast<std::int32_t>(std::min<std::int64_t>(tileSize_, height - at.y))};
        if (part.minX >= part.maxX || part.minY >= part.maxY) {
            continue;
        }
        if (!cache_->CoversOpaque(group, tile, part)) {
            return false;
        }
        covered += static_cast<std::int64_t>(part.maxX - part.minX) * (part.maxY - part.minY);
    }
    return covered == width * height;
}

void FrameDrawer::DrawLabelLayer() {
    Canvas& base = state_.Base().GetCanvas();
    base.BeginDraw();
    base.Clear(0, 0, 0, 0);
    if (hooks_.labelPass) {
        hooks_.labelPass(view_, state_.snapshot, base);
    }
    base.EndDraw();
}

void FrameDrawer::DrawLayersOnBase() {
    Canvas& base = state_.Base().GetCanvas();
    base.BeginDraw();
    DrawLayers(base);
    base.EndDraw();
}

void FrameDrawer::ComposeCachedTiles() {
    RenderTileCache::Group* group = cache_ != nullptr ? cache_->GetGroup(tileSet_.groupKey, false) : nullptr;
    if (group == nullptr) {
        tiles_ = tileSet_.tiles;
        return;
    }
    bool composed = false;
    for (const std::uint64_t tile : tileSet_.tiles) {
        if (Aborted()) {
            break;
        }
        const Image* image = nullptr;
        const int kind = FetchTile(group, tile, image);
        if (kind == kTileAbsent) {
            tiles_.push_back(tile);
            continue;
        }
        Compose(tile, kind != kTilePlain ? image : nullptr);
        composed = true;
    }
    if (composed) {
        view_.frameReady = true;
    }
}

void FrameDrawer::DrawMissingTiles() {
    if (!tilesStarted_) {
        StartMissingTiles(false);
    }
    if (FinishMissingTiles()) {
        // Left to draw here: a tile the cache held when the workers started but could not
        // decode since.
        std::erase_if(tiles_, [this](std::uint64_t tile) {
            return std::find(started_.begin(), started_.end(), tile) != started_.end();
        });
    }
    for (const std::uint64_t tile : tiles_) {
        if (Aborted()) {
            return;
        }
        const bool drawn = DrawTile(tile, tileCanvas_);
        if (Aborted()) {
            return;
        }
        TakeTile(tile, tileCanvas_, drawn);
    }
}

bool FrameDrawer::DrawTile(std::uint64_t tile, ImageCanvas& target) const {
    return DrawRenderTile(hooks_, state_.snapshot, tile, tileSize_, target);
}

void FrameDrawer::StartMissingTiles(bool beforeLabels) {
    started_.clear();
    const RenderTileCache::Group* group = cache_ != nullptr ? cache_->GetGroup(tileSet_.groupKey, false) : nullptr;
    for (const std::uint64_t tile : tileSet_.tiles) {
        if (group == nullptr || group->Find(tile, nullptr, nullptr) == kTileAbsent) {
            started_.push_back(tile);
        }
    }
    const std::int32_t workers = workers_ != nullptr ? workers_->WorkersFor(started_.size()) : 0;
    if (workers == 0 || !hooks_.tilePass || !hooks_.prepareSharedTiles || !hooks_.enterTileWorker ||
        !hooks_.leaveTileWorker || !hooks_.endSharedTiles) {
        started_.clear();
        return;
    }
    if (!hooks_.prepareSharedTiles(state_.snapshot, started_, tileSize_, workers, beforeLabels ? &view_ : nullptr)) {
        hooks_.endSharedTiles();
        started_.clear();
        return;
    }
    run_.enter = hooks_.enterTileWorker;
    run_.leave = hooks_.leaveTileWorker;
    run_.draw = [this](std::int32_t index, ImageCanvas& canvas) {
        return DrawTile(started_[static_cast<std::size_t>(index)], canvas);
    };
    run_.take = [this](std::int32_t index, ImageCanvas& canvas, bool drawn) {
        if (!Aborted()) {
            TakeTile(started_[static_cast<std::size_t>(index)], canvas, drawn);
        }
    };
    run_.stop = Aborted;
    workers_->Start(static_cast<std::int32_t>(started_.size()), workers, tileSize_, run_);
    tilesStarted_ = true;
}

bool FrameDrawer::FinishMissingTiles() {
    if (!tilesStarted_) {
        return false;
    }
    tilesStarted_ = false;
    workers_->Finish(tileCanvas_);
    hooks_.endSharedTiles();
    return true;
}

void FrameDrawer::TakeTile(std::uint64_t tile, ImageCanvas& canvas, bool drawn) {
    Compose(tile, drawn ? &canvas.GetImage() : nullptr);
    view_.frameReady = true;
    StoreTile(tile, drawn, canvas.GetImage());
}

void FrameDrawer::StoreTile(std::uint64_t tile, bool drawn, Image& image) {
    // Held, the tile is coded after the frame is on screen; the tile canvas gets other pixels,
    // which the next tile pass clears.
    if (cache_ == nullptr) {
        return;
    }
    // A process's first frame finds no decoded images to hold its tiles in, and would code every
    // tile on this thread before the frame is done (some 2 ms a tile). Made now, once the tile
    // canvases have taken their buffers, they take what the pixel reserve wrote for them.
    if (drawn && cache_->IsConfigured() && !cache_->HasDecodedImages()) {
        cache_->MakeDecodedImages();
    }
    StoreRenderTile(*cache_, tileSet_.groupKey, tile, drawn, image, tileSize_, true);
}

void FrameDrawer::RebuildBase() {
    // Base web-map tiles that arrived during the frame are shown by composing the front once more
    // from the rebuilt base.
    const bool finalRecomposition = view_.webMap && !(hooks_.baseWebMapPending && hooks_.baseWebMapPending());
    if (finalRecomposition) {
        CopyBaseToBack();
    }
    Canvas& base = state_.Base().GetCanvas();
    base.BeginDraw();
    if (!TilesHideBackground()) {
        base.Clear(background_.r, background_.g, background_.b, background_.a);
        if (view_.webMap && hooks_.drawWebMaps) {
            hooks_.drawWebMaps(base, view_, state_.snapshot, false, true);
        }
    }
    if (!DrawCachedTilesOn(base)) {
        state_.layersOnly = false;
    }
    if (state_.layersOnly) {
        if (hooks_.labelPass) {
            hooks_.labelPass(view_, state_.snapshot, base);
        }
        if (Aborted()) {
            state_.layersOnly = false;
        }
    }
    base.EndDraw();
    if (state_.layersOnly && finalRecomposition) {
        ShowRebuiltBase();
    }
}

void FrameDrawer::CopyBaseToBack() {
    Canvas& back = state_.Back().GetCanvas();
    back.BeginDraw();
    back.Clear(0, 0, 0, 0);
    back.DrawImageAt(state_.Base().GetImage(), 0, 0, 1.0f);
    back.EndDraw();
}

bool FrameDrawer::DrawCachedTilesOn(Canvas& base) {
    if (tileSet_.tiles.empty()) {
        return true;
    }
    RenderTileCache::Group* group = cache_ != nullptr ? cache_->GetGroup(tileSet_.groupKey, false) : nullptr;
    if (group == nullptr) {
        return false;
    }
    for (const std::uint64_t tile : tileSet_.tiles) {
        const Image* image = nullptr;
        const int kind = Aborted() ? kTileAbsent : FetchTile(group, tile, image);
        if (kind == kTileAbsent) {
            return false;
        }
        if (kind != kTilePlain) {
            const IntPoint at = tileSet_.TopLeft(tile, tileSize_);
            base.DrawImageAt(*image, static_cast<float>(at.x), static_cast<float>(at.y), 1.0f);
        }
    }
    return true;
}

void FrameDrawer::ShowRebuiltBase() {
    std::lock_guard lock(g_renderMutex);
    Canvas& front = state_.Front().GetCanvas();
    front.BeginDraw();
    front.DrawImageAt(state_.Base().GetImage(), 0, 0, 1.0f);
    front.DrawImageAt(state_.Back().GetImage(), 0, 0, 1.0f);
    view_.frameReady = true;
    front.EndDraw();
}

void FrameDrawer::TrimCache() {
    if (cache_ == nullptr) {
        return;
    }
    cache_->EncodeHeld();
    if (g_tilesInserted > TilesBetweenTrims(tileSize_)) {
        cache_->Trim(tileSet_.groupKey, tileSet_.tiles);
        g_tilesInserted = 0;
    }
}

// Shared by the steps.

int FrameDrawer::FetchTile(RenderTileCache::Group* group, std::uint64_t tile, const Image*& image) {
    image = &tileCanvas_.GetImage();
    ImageLock pixels;
    if (!pixels.Lock(&tileCanvas_.GetImage()) ||
        pixels.Stride() != static_cast<std::uint32_t>(tileSize_) * 4) {
        return kTileAbsent;
    }
    const Image* decoded = nullptr;
    const int kind = cache_->FetchForDrawing(group, tile, pixels.Data(), decoded);
    if (decoded != nullptr) {
        image = decoded;
    } else if (kind == kTileOneColour || kind == kTileStored) {
        pixels.UploadToDevice();
        tileCanvas_.GetImage().SetOpaque(false);
    }
    return kind;
}

void FrameDrawer::Compose(std::uint64_t tile, const Image* tileImage) {
    const IntPoint at = tileSet_.TopLeft(tile, tileSize_);
    std::lock_guard lock(g_renderMutex);
    Canvas& front = state_.Front().GetCanvas();
    front.BeginDraw();
    front.Save();
    front.PushClip(RectF{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x) + tileSize_,
                         static_cast<float>(at.y) + tileSize_});
    front.DrawImageAt(state_.Back().GetImage(), 0, 0, 1.0f);
    if (tileImage != nullptr) {
        front.DrawImageAt(*tileImage, static_cast<float>(at.x), static_cast<float>(at.y), 1.0f);
    }
    front.DrawImageAt(state_.Base().GetImage(), 0, 0, 1.0f);
    front.Restore();
    front.EndDraw();
}

void FrameDrawer::DecodeTilesAhead() {
    if (cache_ == nullptr || (newGroundX_ == 0 && newGroundY_ == 0) || Aborted()) {
        return;
    }
    const ViewTransform& view = state_.snapshot;
    const std::int32_t x = view.left + newGroundX_ * tileSize_;
    const std::int32_t y = view.top + newGroundY_ * tileSize_;
    RenderTileSet beyond;
    CollectRenderTiles(beyond, ::PixelRect{x, y, x + view.width, y + view.height}, view, tileSize_);
    std::erase_if(beyond.tiles, [&](std::uint64_t tile) {
        return std::find(tileSet_.tiles.begin(), tileSet_.tiles.end(), tile) != tileSet_.tiles.end();
    });
    cache_->DecodeAhead(cache_->GetGroup(tileSet_.groupKey, false), beyond.tiles, tileSet_.tiles);
}

void FrameDrawer::ClearDirty() {
    std::lock_guard lock(g_renderMutex);
    if (view_.viewChanges == changesAtSnapshot_) {
        view_.dirty = false;
    }
}

}  // namespace

bool RenderFrame(ChartRenderState& state, std::vector<std::uint64_t>& tiles, ImageCanvas& tileCanvas,
                 RenderTileSet& tileSet, TileWorkers* workers) {
    return FrameDrawer(state, tiles, tileCanvas, tileSet, workers).Draw();
}

}  // namespace Tavrik
