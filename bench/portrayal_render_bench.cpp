// Chart frames of the NOAA cell US4MD81M at 1:20,000 off Annapolis (the mouth of the Severn),
// 1920 x 1080 pixels, drawn by the frame renderer on the calling thread as the render thread
// draws them: a full frame with a cold rendered-tile cache, the frame after a pan of one tile
// (cached tiles and the label pass), and a frame that redraws only the layers over the chart.
// Counters give the time of the label pass and of the tile passes per frame.
//
// The converted cell comes from the build tree, where the portrayal tests leave it
// (converted_cells/noaa); without it the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/draw_lists/small_object_pool.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/tracking_layer.h"
#include "presentation/display_settings.h"
#include "store/chart_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"

namespace {

using namespace Tavrik;
using Clock = std::chrono::steady_clock;

constexpr double kLongitude = -76.46;
constexpr double kLatitude = 38.97;
constexpr double kScale = 20000;

struct PassTimes {
    double labelMs = 0;
    double tileMs = 0;
    int tiles = 0;
};

// A layer over the chart as the application's overlays draw one: a route of 200 legs across the
// view with a mark at every waypoint.
class RouteLayer final : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart&, const ViewTransform& transform) override {
        canvas.SetStrokeWidth(2.0f);
        canvas.SetStrokeColor(200, 0, 200, 255);
        canvas.SetFillColor(200, 0, 200, 255);
        std::vector<PointF> points;
        for (int i = 0; i <= kLegs; ++i) {
            const double t = static_cast<double>(i) / kLegs;
            points.push_back(PointF{static_cast<float>(t * transform.width),
                                    static_cast<float>(transform.height * (0.5 + 0.4 * std::sin(t * 12.0)))});
        }
        canvas.DrawPolyline(points.data(), points.size());
        for (const PointF& point : points) {
            canvas.DrawRect(point.x - 3, point.y - 3, point.x + 3, point.y + 3, Canvas::kFill);
        }
    }

private:
    static constexpr int kLegs = 200;
};

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The engine over the converted cell, one attached view, and the frame renderer's scratch state.
struct Scene {
    std::string error;
    std::unique_ptr<Chart> chart;
    std::vector<std::uint64_t> tiles;
    ImageCanvas tileCanvas;
    RenderTileSet tileSet;
    PassTimes times;

    Scene() {
        const std::filesystem::path cells = std::filesystem::path(TAVRIK_BINARY_DIR) / "converted_cells/noaa";
        if (!std::filesystem::exists(cells / "US4MD81M.oec")) {
            error = "no converted US4MD81M in the build tree: run the portrayal tests first";
            return;
        }
        Tavrik::testing::EnsureGuiApplication();
        ChartLibrary& library = GetChartLibrary();
        library.SetFolder((cells / "").string());
        if (library.AddOecCell("US4MD81M") == nullptr) {
            error = "the converted cell does not open";
            return;
        }
        if (!StartPortrayalEngine(std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb", error)) return;
        g_displaySettings.SetDisplayCategory(3);
        FrameRenderHooks& hooks = GetFrameRenderHooks();
        auto label = hooks.labelPass;
        auto tile = hooks.tilePass;
        hooks.labelPass = [this, label](Chart& view, const ViewTransform& transform, Canvas& canvas) {
            const auto start = Clock::now();
            label(view, transform, canvas);
            times.labelMs += Ms(start);
        };
        hooks.tilePass = [this, tile](const ViewTransform& transform, Canvas& canvas, std::int32_t column,
                                      std::int32_t row, Rgba clear, std::int32_t size) {
            const auto start = Clock::now();
            const bool drew = tile(transform, canvas, column, row, clear, size);
            times.tileMs += Ms(start);
            ++times.tiles;
            return drew;
        };
        chart = std::make_unique<Chart>();
        chart->renderLayers.Add(std::make_shared<RouteLayer>());
        ViewTransform& view = chart->transform;
        view.width = 1920;
        view.height = 1080;
        double x = 0;
        double y = 0;
        library.Projection().Forward(kLongitude, kLatitude, x, y);
        view.CenterOn(x, y);
        view.SetScaleAt(kScale, x, y, library.Projection(), g_pixelSizeMm);
        view.CenterOn(x, y);
        chart->AttachToRenderer(true);
        if (!chart->IsAttached()) error = "the view's images cannot be made";
    }

    // Draws frames until the view is done, as the render thread would.
    void Render() {
        for (int i = 0; i < 8 && (!RenderFrame(*chart->renderState, tiles, tileCanvas, tileSet) || chart->dirty); ++i) {
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

bool Ready(benchmark::State& state) {
    if (TheScene().error.empty()) return true;
    state.SkipWithError(TheScene().error.c_str());
    return false;
}

void Report(benchmark::State& state, const PassTimes& total) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["label_ms"] = total.labelMs / frames;
    state.counters["tiles_ms"] = total.tileMs / frames;
    state.counters["tiles"] = total.tiles / frames;
    // What the draw lists' pools of all drawing threads keep between frames.
    state.counters["pool_kb"] = static_cast<double>(SmallObjectPool::AllChunkBytes()) / 1024;
}

void BM_ColdFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    Scene& scene = TheScene();
    scene.times = {};
    for (auto _ : state) {
        state.PauseTiming();
        g_renderTileCache->Clear();
        scene.chart->Invalidate(true);
        state.ResumeTiming();
        scene.Render();
    }
    Report(state, scene.times);
}

void BM_PanOneTile(benchmark::State& state) {
    if (!Ready(state)) return;
    Scene& scene = TheScene();
    scene.chart->Invalidate(true);
    scene.Render();
    double step = g_tileSize;
    scene.chart->PanBy(step, 0);  // both positions are cached after the first two frames
    scene.Render();
    scene.times = {};
    for (auto _ : state) {
        step = -step;
        scene.chart->PanBy(step, 0);
        scene.Render();
    }
    Report(state, scene.times);
}

void BM_LayersOnlyFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    Scene& scene = TheScene();
    scene.chart->Invalidate(true);
    scene.Render();
    scene.times = {};
    for (auto _ : state) {
        scene.chart->Invalidate(false);
        scene.Render();
    }
    Report(state, scene.times);
}

BENCHMARK(BM_ColdFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanOneTile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayersOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
