// The portrayal engine's start and stop.
#include "portrayal/view/engine_setup.h"

#include <memory>

#include "core/reader.h"
#include "platform/resources.h"
#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/render_passes.h"
#include "portrayal/frames/tile_workers.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_bitmap_store.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/display_settings_link.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/presentation_library.h"
#include "store/chart_library.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// The render tiles of the chart window.
constexpr std::int32_t kTileSize = 1024;
// The largest view whose frame images the pixel reserve holds ready: a full-HD screen.
constexpr std::size_t kReservedViewPixels = std::size_t{1920} * 1080;
constexpr int kFrameImages = 3;

struct EngineParts {
    std::unique_ptr<PresentationLibrary> library;
    // Shared by the render thread's renderer and those of the threads beside it; outlives them.
    std::unique_ptr<SymbolBitmapStore> symbolBitmaps;
    std::unique_ptr<SymbolRenderer> renderer;
    std::unique_ptr<TextStyle> textStyle;
    std::unique_ptr<RenderTileCache> tileCache;
    bool dictionaryLoaded = false;  // by the start, so the stop empties it again
};

EngineParts& Parts() {
    static EngineParts parts;
    return parts;
}

// Loads `target` from the source's embedded bytes, else from its file.
template <typename Container>
bool LoadFromSource(Container& target, const EngineDataSource& source) {
    if (!source.embedded.empty()) {
        MemReader reader(source.embedded);
        return target.Load(&reader);
    }
    FileReader file;
    return !source.file.empty() && file.Open(source.file) && target.Load(&file);
}

}  // namespace

bool StartPortrayalEngine(const std::string& libraryFile, std::string& error) {
    return StartPortrayalEngine(EngineDataSource{FindResource("IDR_TAVRIK_PSLB"), libraryFile},
                                EngineDataSource{FindResource("IDR_TAVRIK_DICT"), {}}, error);
}

bool StartPortrayalEngine(const EngineDataSource& librarySource, const EngineDataSource& dictionarySource,
                          std::string& error) {
    EngineParts& parts = Parts();
    if (g_dictionary.Classes().empty()) {
        if (!LoadFromSource(g_dictionary, dictionarySource)) {
            g_dictionary.Clear();
            error = "the S-57 dictionary cannot be loaded";
            return false;
        }
        parts.dictionaryLoaded = true;
    }
    if (!parts.library) {
        auto library = std::make_unique<PresentationLibrary>();
        if (!LoadFromSource(*library, librarySource)) {
            error = "the presentation library cannot be loaded";
            return false;
        }
        parts.library = std::move(library);
    }
    g_presentationLibrary = parts.library.get();
    InitConditionalSymbology();
    LinkConditionalSymbology();
    SetChartProjection(&GetChartLibrary().Projection());
    ConnectDisplaySettings();
    if (!parts.symbolBitmaps) {
        parts.symbolBitmaps = std::make_unique<SymbolBitmapStore>();
    }
    if (!parts.renderer) {
        parts.renderer = std::make_unique<SymbolRenderer>();
    }
    g_symbolRenderer = parts.renderer.get();
    g_symbolRenderer->ShareBitmapsThrough(parts.symbolBitmaps.get());
    if (!g_symbolRenderer->Refresh()) {
        error = "the symbol renderer finds no colour palette";
        return false;
    }
    if (!parts.textStyle) {
        parts.textStyle = std::make_unique<TextStyle>();
    }
    g_textStyle = parts.textStyle.get();
    g_textStyle->SetPixelSize(g_pixelSizeMm);
    // The first label of a process would load the fonts inside the first frame, which a user
    // waits for; the window needs them at start anyway. A running render thread owns the style.
    if (!RenderThread::IsRunning()) {
        g_textStyle->LoadFonts();
    }
    if (!parts.tileCache) {
        parts.tileCache = std::make_unique<RenderTileCache>();
    }
    g_renderTileCache = parts.tileCache.get();
    g_tileSize = kTileSize;
    InstallRenderPasses();
    return true;
}

std::vector<std::size_t> FirstFrameBufferSizes() {
    const std::size_t tileBytes = static_cast<std::size_t>(kTileSize) * kTileSize * 4;
    std::vector<std::size_t> sizes{tileBytes};
    sizes.insert(sizes.end(), kFrameImages, kReservedViewPixels * 4);
    sizes.insert(sizes.end(), static_cast<std::size_t>(TileWorkers::DefaultLimit()), tileBytes);
    sizes.insert(sizes.end(), RenderTileCache::kDecodedTiles, tileBytes);
    return sizes;
}

void StopPortrayalEngine() {
    RenderThread::Stop();
    ReleaseTilePassWorkers();
    DisconnectDisplaySettings();
    GetFrameRenderHooks() = FrameRenderHooks{};
    EngineParts& parts = Parts();
    g_renderTileCache = nullptr;
    g_textStyle = nullptr;
    g_symbolRenderer = nullptr;
    // A tile pass drawn on this thread left its renderer for the extents it measures; that
    // renderer goes now, and the next engine's passes set their own.
    if (g_extentRenderer == parts.renderer.get()) g_extentRenderer = nullptr;
    SetChartProjection(nullptr);
    parts.tileCache.reset();
    parts.textStyle.reset();
    parts.renderer.reset();
    parts.symbolBitmaps.reset();
    if (g_presentationLibrary == parts.library.get()) {
        g_presentationLibrary = nullptr;
    }
    if (parts.dictionaryLoaded) {
        g_dictionary.Clear();
        parts.dictionaryLoaded = false;
    }
}

}  // namespace Tavrik
