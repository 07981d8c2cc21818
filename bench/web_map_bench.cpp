// Web-map tiles: tiles per second from the loopback stand-in tile service with 8 exchanges at
// once (the tile tasks' running limit), through the tile task itself over the socket transport
// and, beside it, plain clients of either transport making the same requests from 8 threads;
// and the cost of composing the visible web tiles of a 1920 x 1080 frame (decode and draw) per
// full frame, from a filled memory cache.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/mercator_projection.h"
#include "core/task_manager.h"
#include "net/curl_http.h"
#include "net/http_cache_headers.h"
#include "net/raw_http.h"
#include "net/web_map.h"
#include "net/web_map_layer.h"
#include "net/web_map_task.h"
#include "portrayal/chart.h"
#include "portrayal/image_canvas.h"
#include "tests/net/standin_process.h"
#include "ui/canvas/canvas.h"

namespace {

using namespace Tavrik;

constexpr int kConcurrent = WebMapRegistry::kTileTaskLimit;
constexpr int kTilesPerBatch = 64;
constexpr std::uint8_t kZoom = 6;
constexpr char kPath[] = "/vt/lyrs=m@216&x=%x&y=%y&z=%z";

// A batch of tiles over East Asia at zoom 6, which the stand-in draws once and keeps.
std::vector<TileKey> Batch() {
    std::vector<TileKey> tiles;
    for (std::uint32_t i = 0; i < kTilesPerBatch; ++i) tiles.push_back(TileKey{kZoom, 48 + i % 8, 20 + i / 8});
    return tiles;
}

// The stand-in, asked once for every tile of the batch so that the benchmarks measure the
// transfers rather than its drawing. The warm-up client closes its connection (curl), keeping
// none of the server's workers.
Testing::StandinProcess& Standin() {
    static Testing::StandinProcess standin;
    static const bool warm = [] {
        CurlHttp client;
        client.port = standin.Port();
        client.onData = [](HttpCli&, const std::uint8_t*, int) {};
        for (const TileKey& tile : Batch()) {
            ExpandTilePath(kPath, tile, client.path);
            client.Perform();
        }
        return true;
    }();
    (void)warm;
    return standin;
}

std::shared_ptr<WebMap> Source(const std::string& name) {
    WebMapRegistry& registry = WebMapRegistry::Instance();
    if (auto map = registry.Find(name)) return map;
    WebMapDef def;
    def.name = name;
    def.domain = "127.0.0.1";
    def.port = Standin().Port();
    def.pathTemplate = kPath;
    def.cacheRowLimit = 0;
    def.memoryTileLimit = 4096;
    registry.AddOrReplace(0, def, true);
    return registry.Find(name);
}

void PollUntilIdle() {
    while (!TaskManager::Instance().IsIdle()) {
        TaskManager::Instance().Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_TileTasksSocket(benchmark::State& state) {
    if (!Standin().Started()) return state.SkipWithError("the stand-in did not start");
    const std::shared_ptr<WebMap> map = Source("BenchTasks");
    const std::vector<TileKey> tiles = Batch();
    for (auto _ : state) {
        for (const TileKey& tile : tiles) {
            SubmitTileTask(map, tile);
        }
        PollUntilIdle();
        state.PauseTiming();
        {
            // Forget the tiles, so the next batch downloads them again rather than revalidating.
            std::lock_guard lock(map->mutex);
            map->cache.Flush();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTilesPerBatch);
}

// The same requests from 8 threads, each with a client of the transport.
template <typename Transport>
void BM_TileFetchThreads(benchmark::State& state) {
    if (!Standin().Started()) return state.SkipWithError("the stand-in did not start");
    const std::vector<TileKey> tiles = Batch();
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int w = 0; w < kConcurrent; ++w) {
            workers.emplace_back([&, w] {
                Transport client;
                client.port = Standin().Port();
                client.onFailure = [&failures](HttpCli&) { ++failures; };
                client.onData = [](HttpCli&, const std::uint8_t*, int) {};
                for (std::size_t i = static_cast<std::size_t>(w); i < tiles.size(); i += kConcurrent) {
                    ExpandTilePath(kPath, tiles[i], client.path);
                    client.Perform();
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    if (failures > 0) state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * kTilesPerBatch);
}

void BM_ComposeFullFrame(benchmark::State& state) {
    if (!Standin().Started()) return state.SkipWithError("the stand-in did not start");
    const std::shared_ptr<WebMap> map = Source("BenchFrame");
    Chart chart;
    chart.transform.width = 1920;
    chart.transform.height = 1080;
    chart.transform.resolution = std::ldexp(256.0, 8) / ViewTransform::kWorldWidth;  // zoom 8
    double x = 0, y = 0;
    MercatorProjection::DefaultInstance().Forward(120.0, 36.0, x, y);
    chart.transform.CenterOn(x, y);
    ImageCanvas frame;
    if (!frame.Resize(1920, 1080)) return state.SkipWithError("no frame image");
    // One drawing with downloads fills the cache.
    frame.GetCanvas().BeginDraw();
    DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, true);
    frame.GetCanvas().EndDraw();
    PollUntilIdle();
    for (auto _ : state) {
        frame.GetCanvas().BeginDraw();
        DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, false);
        frame.GetCanvas().EndDraw();
    }
    state.SetItemsProcessed(state.iterations());
}

// libcurl first: the socket transport keeps its connections open, and each kept connection holds
// one of the stand-in's workers until it times out.
BENCHMARK_TEMPLATE(BM_TileFetchThreads, CurlHttp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TileFetchThreads, RawHttp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileTasksSocket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeFullFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
