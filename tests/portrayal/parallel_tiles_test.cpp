// The missing tiles of a frame drawn side by side on worker threads, over the NOAA cell at
// Annapolis: the picture is the one the render thread draws alone, the tiles were drawn on several
// threads, a dropped frame stops them all, and a process's first frame draws on the buffers the
// pixel reserve wrote for it. Built also with ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/frames/tile_drawing.h"
#include "portrayal/frames/tile_workers.h"
#include "portrayal/frames/tiles_around.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "store/chart_library.h"
#include "tests/portrayal/image_compare.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/support/gui_application.h"
#ifndef TAVRIK_INPUTS_FROM_ENVIRONMENT
#include "tests/portrayal/converted_cells.h"
#endif
#include "ui/canvas/image.h"
#include "ui/canvas/pixel_reserve.h"

namespace Tavrik {
namespace {

using testing::SamePixels;

constexpr double kAnnapolisLon = -76.46;
constexpr double kAnnapolisLat = 38.97;
constexpr std::int32_t kWorkers = 3;

// The NOAA cell converted and the presentation library. The
// ThreadSanitizer build, which has no converter, takes the first two from the sanitizer build
// through the environment (TAVRIK_NOAA_CELLS, TAVRIK_PSLB), as the test command sets them.
#ifdef TAVRIK_INPUTS_FROM_ENVIRONMENT
std::filesystem::path EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::filesystem::exists(value) ? std::filesystem::path(value) : std::filesystem::path();
}
std::filesystem::path NoaaCells() { return EnvironmentPath("TAVRIK_NOAA_CELLS"); }
std::string PresentationLibraryFile() { return EnvironmentPath("TAVRIK_PSLB").string(); }
#else
std::filesystem::path NoaaCells() { return TavrikTest::NoaaCells(); }
std::string PresentationLibraryFile() { return std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb"; }
#endif

using testing::PixelAt;

class ParallelTiles : public ::testing::Test {
protected:
    void SetUp() override {
        Tavrik::testing::EnsureGuiApplication();
        folder_ = NoaaCells();
        if (folder_.empty() || PresentationLibraryFile().empty()) {
            GTEST_SKIP() << "the NOAA cell US4MD81M, the stand-in, the converter's tables or the presentation library "
                            "are missing";
        }
        ChartLibrary& library = GetChartLibrary();
        library.SetFolder((folder_ / "").string());
        ASSERT_NE(library.AddOecCell("US4MD81M"), nullptr);
        std::string error;
        ASSERT_TRUE(StartPortrayalEngine(PresentationLibraryFile(), error)) << error;
        FrameRenderHooks& hooks = GetFrameRenderHooks();
        hooks.tilePass = [this, pass = hooks.tilePass](const ViewTransform& transform, Canvas& canvas,
                                                       std::int32_t column, std::int32_t row, Rgba clear,
                                                       std::int32_t tileSize) {
            {
                std::lock_guard lock(mutex_);
                threads_.insert(std::this_thread::get_id());
                ++passes_;
            }
            if (onTilePass) onTilePass();
            return pass(transform, canvas, column, row, clear, tileSize);
        };
    }
    void TearDown() override {
        if (folder_.empty()) return;
        g_renderMode = 0;
        g_abortFrame = false;
        StopPortrayalEngine();
        GetChartLibrary().SetFolder("");
    }

    // A 1920 x 1080 view of Annapolis: several tiles of 1024 pixels, none of them cached.
    static void Show(Chart& chart, double scale) {
        ViewTransform& view = chart.transform;
        view.width = 1920;
        view.height = 1080;
        double x = 0;
        double y = 0;
        const MercatorProjection& projection = GetChartLibrary().Projection();
        projection.Forward(kAnnapolisLon, kAnnapolisLat, x, y);
        view.CenterOn(x, y);
        view.SetScaleAt(scale, x, y, projection, g_pixelSizeMm);
        view.CenterOn(x, y);
        chart.AttachToRenderer(true);
        g_renderTileCache->Clear();
    }

    // Draws frames until the view is done, with `workers` beside this thread when given.
    static void Render(Chart& chart, TileWorkers* workers) {
        ImageCanvas tileCanvas;
        std::vector<std::uint64_t> tiles;
        RenderTileSet tileSet;
        for (int i = 0; i < 4; ++i) {
            if (RenderFrame(*chart.renderState, tiles, tileCanvas, tileSet, workers) && !chart.dirty) break;
        }
        EXPECT_FALSE(chart.dirty);
    }

    std::size_t Threads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }
    int Passes() {
        std::lock_guard lock(mutex_);
        return passes_;
    }
    void ForgetPasses() {
        std::lock_guard lock(mutex_);
        threads_.clear();
        passes_ = 0;
    }

    std::filesystem::path folder_;
    std::function<void()> onTilePass;

private:
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
    int passes_ = 0;
};

// At 1:20,000 the cell covers the view; at 1:80,000, drawn next, tiles without chart data show the
// display background where the cache had handed the tile canvases opaque tiles of the first view.
TEST_F(ParallelTiles, TilesDrawnSideBySideShowWhatOneThreadDraws) {
    for (const double scale : {20000.0, 80000.0}) {
        ForgetPasses();
        Chart alone;
        Show(alone, scale);
        Render(alone, nullptr);
        EXPECT_EQ(Threads(), 1u) << scale;

        Chart sideBySide;
        Show(sideBySide, scale);
        ForgetPasses();
        TileWorkers workers(kWorkers);
        Render(sideBySide, &workers);
        EXPECT_GT(Passes(), 2) << scale;
        EXPECT_GT(Threads(), 1u) << scale;

        Image& expected = alone.renderState->Front().GetImage();
        Image& actual = sideBySide.renderState->Front().GetImage();
        const std::string name = TavrikTest::RenderViewsFolder().string() + "/side_by_side_" +
                                 std::to_string(static_cast<int>(scale));
        expected.SavePng(name + "_alone.png");
        actual.SavePng(name + ".png");
        EXPECT_TRUE(SamePixels(expected, actual)) << scale;
    }
    // West of the cell, outside its coverage.
    Chart outside;
    Show(outside, 80000);
    TileWorkers workers(kWorkers);
    Render(outside, &workers);
    EXPECT_EQ(PixelAt(outside.renderState->Front().GetImage(), 100, 100), ResolveBackgroundColor());
}

TEST_F(ParallelTiles, DroppedFrameStopsEveryWorker) {
    Chart chart;
    Show(chart, 20000);
    g_renderMode = 1;
    onTilePass = [] { g_abortFrame = true; };  // as a view change during the first tile would
    TileWorkers workers(kWorkers);
    ImageCanvas tileCanvas;
    std::vector<std::uint64_t> tiles;
    RenderTileSet tileSet;
    RenderFrame(*chart.renderState, tiles, tileCanvas, tileSet, &workers);
    EXPECT_TRUE(chart.dirty);
    // Each thread leaves the tile it was drawing; none takes another.
    EXPECT_LE(Passes(), 1 + kWorkers);
    const RenderTileCache& cache = *g_renderTileCache;
    EXPECT_EQ(cache.StoredCount() + cache.OneColourCount() + cache.PlainCount(), 0);

    onTilePass = nullptr;
    g_abortFrame = false;
    Render(chart, &workers);
}

// The tiles drawn around a view at rest, on the workers, are those one thread draws alone, and a
// pan by a tile and a half then draws no tile.
TEST_F(ParallelTiles, TilesDrawnAroundAViewAreThoseOneThreadDraws) {
    Chart chart;
    Show(chart, 20000);
    TileWorkers workers(kWorkers);
    Render(chart, &workers);
    ForgetPasses();
    ImageCanvas tileCanvas;
    ASSERT_TRUE(tileCanvas.Resize(static_cast<std::uint32_t>(g_tileSize), static_cast<std::uint32_t>(g_tileSize)));
    EXPECT_TRUE(DrawTilesAround(*chart.renderState, tileCanvas, &workers));
    EXPECT_GT(Passes(), 10);
    EXPECT_GT(Threads(), 1u);

    const ViewTransform& view = chart.renderState->snapshot;
    const std::int32_t reach = kTilesAround * g_tileSize;
    RenderTileSet around;
    CollectRenderTiles(around,
                       ::PixelRect{view.left - reach, view.top - reach, view.left + view.width + reach,
                                   view.top + view.height + reach},
                       view, g_tileSize);
    RenderTileCache::Group* group = g_renderTileCache->GetGroup(around.groupKey, false);
    ASSERT_NE(group, nullptr);
    ImageCanvas cached;
    ASSERT_TRUE(cached.Resize(static_cast<std::uint32_t>(g_tileSize), static_cast<std::uint32_t>(g_tileSize)));
    int stored = 0;
    for (const std::uint64_t tile : around.tiles) {
        const bool drawn = DrawRenderTile(GetFrameRenderHooks(), view, tile, g_tileSize, tileCanvas);
        ImageLock pixels;
        ASSERT_TRUE(pixels.Lock(&cached.GetImage()));
        const int kind = g_renderTileCache->Fetch(group, tile, pixels.Data());
        ASSERT_NE(kind, kTileAbsent) << TileColumn(tile) << ", " << TileRow(tile);
        if (kind == kTileStored) {
            ++stored;
            EXPECT_TRUE(drawn);
            EXPECT_TRUE(SamePixels(cached.GetImage(), tileCanvas.GetImage())) << TileColumn(tile) << ", " << TileRow(tile);
        }
    }
    EXPECT_GT(stored, 10);

    chart.PanBy(1.5 * g_tileSize, -0.75 * g_tileSize);
    ForgetPasses();
    Render(chart, &workers);
    EXPECT_EQ(Passes(), 0) << "every tile of the panned view was drawn around it";
}

// A process's first frame draws on what the pixel reserve wrote for it: its tile canvases, frame
// images and the tile cache's decoded images take every buffer of the reserve, none makes one of
// its own (whose first writes would cost the frame), and the tiles are held decoded, to be coded
// once the frame is done, rather than coded one by one on the render thread before it is.
TEST_F(ParallelTiles, AFirstFrameDrawsOnTheBuffersWrittenForIt) {
    PixelReserve::Stop();
    const std::vector<std::size_t> sizes = FirstFrameBufferSizes();
    std::size_t reserved = 0;
    for (const std::size_t size : sizes) reserved += PixelReserve::RoundedSize(size);
    const std::size_t lentBefore = PixelReserve::LentBytes();
    PixelReserve::Start(sizes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PixelReserve::ReadyBytes() < reserved && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(PixelReserve::ReadyBytes(), reserved);
    {
        Chart chart;
        Show(chart, 20000);
        TileWorkers workers;
        ImageCanvas tileCanvas;
        std::vector<std::uint64_t> tiles;
        RenderTileSet tileSet;
        for (int i = 0; i < 4 && (!RenderFrame(*chart.renderState, tiles, tileCanvas, tileSet, &workers) || chart.dirty);
             ++i) {
        }
        ASSERT_FALSE(chart.dirty);
        EXPECT_EQ(PixelReserve::ReadyBytes(), 0u) << "a buffer written for the first frame was left";
        EXPECT_EQ(PixelReserve::LentBytes() - lentBefore, reserved) << "an image of the first frame made its own";
        EXPECT_TRUE(g_renderTileCache->HasDecodedImages()) << "the first frame's tiles were coded while it was drawn";
    }
    // The engine's images outlive this test; its buffers go back to the system with them.
    StopPortrayalEngine();
    PixelReserve::Stop();
}

}  // namespace
}  // namespace Tavrik
