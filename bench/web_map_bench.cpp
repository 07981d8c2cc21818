// Web-map tiles: tiles per second from the loopback stand-in tile service with 8 exchanges at
// once (the tile tasks' running limit), through the tile task itself over the socket transport
// and, beside it, plain clients of either transport and a bare socket client (blocking sockets,
// a request written by hand, the answer read up to its Content-Length, nothing parsed or kept)
// making the same 500 requests from 8 threads;
// and the cost of composing the visible web tiles of a 1920 x 1080 frame (decode and draw) per
// full frame, from a filled memory cache.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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
#include "portrayal/frames/image_canvas.h"
#include "portrayal/view/chart.h"
#include "tests/net/standin_process.h"
#include "ui/canvas/canvas.h"

namespace {

using namespace Tavrik;

constexpr int kConcurrent = WebMapRegistry::kTileTaskLimit;
constexpr int kTilesPerBatch = 500;
constexpr std::uint8_t kZoom = 6;
constexpr char kPath[] = "/vt/lyrs=m@216&x=%x&y=%y&z=%z";

// A batch of tiles over Asia at zoom 6, 20 columns by 25 rows, which the stand-in draws once and
// keeps.
std::vector<TileKey> Batch() {
    std::vector<TileKey> tiles;
    for (std::uint32_t i = 0; i < kTilesPerBatch; ++i) tiles.push_back(TileKey{kZoom, 40 + i % 20, 12 + i / 20});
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

// Runs `fetch(worker, tile)` for the batch on 8 threads, each taking every 8th tile; false from
// it counts as a failure.
template <typename Worker>
int FetchOnThreads(const std::vector<TileKey>& tiles) {
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kConcurrent; ++w) {
        workers.emplace_back([&, w] {
            Worker worker(static_cast<std::uint16_t>(Standin().Port()));
            for (std::size_t i = static_cast<std::size_t>(w); i < tiles.size(); i += kConcurrent) {
                if (!worker.Fetch(tiles[i])) ++failures;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return failures;
}

template <typename Worker>
void BM_TileFetchThreads(benchmark::State& state) {
    if (!Standin().Started()) return state.SkipWithError("the stand-in did not start");
    const std::vector<TileKey> tiles = Batch();
    int failures = 0;
    for (auto _ : state) failures += FetchOnThreads<Worker>(tiles);
    if (failures > 0) state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * kTilesPerBatch);
}

// A client of the transport, reused for every tile of its thread.
template <typename Transport>
class TransportWorker {
public:
    explicit TransportWorker(std::uint16_t port) {
        client_.port = port;
        client_.onFailure = [this](HttpCli&) { failed_ = true; };
        client_.onData = [](HttpCli&, const std::uint8_t*, int) {};
    }
    bool Fetch(const TileKey& tile) {
        failed_ = false;
        ExpandTilePath(kPath, tile, client_.path);
        client_.Perform();
        return !failed_;
    }

private:
    Transport client_;
    bool failed_ = false;
};

// One kept-alive blocking connection that asks for tiles and skips their answers.
class BareConnection {
public:
    explicit BareConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int noDelay = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~BareConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // False when the answer did not come in full.
    bool Fetch(const TileKey& tile) {
        ExpandTilePath(kPath, tile, path_);
        const std::string request = "GET " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (fd_ < 0 || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        std::string head;
        std::size_t end = std::string::npos;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n <= 0) return false;
            head.append(buffer_, static_cast<std::size_t>(n));
        }
        const std::size_t lengthAt = head.find("Content-Length: ");
        if (lengthAt == std::string::npos) return false;
        std::size_t left = std::stoul(head.substr(lengthAt + 16)) - (head.size() - end - 4);
        while (left > 0) {
            const ssize_t n = ::recv(fd_, buffer_, std::min(sizeof buffer_, left), 0);
            if (n <= 0) return false;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::string path_;
    char buffer_[64 * 1024];
};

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
BENCHMARK_TEMPLATE(BM_TileFetchThreads, TransportWorker<CurlHttp>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TileFetchThreads, TransportWorker<RawHttp>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TileFetchThreads, BareConnection)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileTasksSocket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeFullFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
