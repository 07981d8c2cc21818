// The threads that draw a frame's missing tiles beside the render thread.
//
// A run hands the tiles out in order, one at a time, to whichever thread is free: the worker
// threads and the calling render thread itself. Each thread draws into a tile canvas of its own
// and keeps it until the render thread has taken the tile: the render thread takes every tile
// in order, on its own thread, as soon as it is drawn, so tiles reach the screen and the cache
// in the order they would one after another. A run that is told to stop hands out no more tiles
// and returns once the threads have left the tiles they were drawing (their tile passes stop
// promptly when the frame is abandoned).
//
// The workers are started on the first run and end with the object; the render thread owns it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tavrik {

class ImageCanvas;

class TileWorkers {
public:
    // What a run asks of its threads. `enter` and `leave` bracket a worker thread's part in a
    // run (with its index); `draw` draws tile `index` on a canvas of the tile size, on any of
    // the threads, true when it drew anything; `take` receives each drawn tile in order on the
    // calling thread; `stop` says the run is to end.
    struct Run {
        std::function<void(std::int32_t worker)> enter;
        std::function<void()> leave;
        std::function<bool(std::int32_t index, ImageCanvas& canvas)> draw;
        std::function<void(std::int32_t index, ImageCanvas& canvas, bool drawn)> take;
        std::function<bool()> stop;
    };

    // The most worker threads by default: the processors this process may run on, less the
    // render thread, and at most 8.
    static std::int32_t DefaultLimit() noexcept;

    explicit TileWorkers(std::int32_t limit = DefaultLimit());
    ~TileWorkers();
    TileWorkers(const TileWorkers&) = delete;
    TileWorkers& operator=(const TileWorkers&) = delete;

    // How many worker threads a run of `tiles` tiles would use: fewer than the tiles, as the
    // calling thread draws too.
    std::int32_t WorkersFor(std::size_t tiles) const noexcept;

    // Draws `count` tiles on `canvas` (the calling thread's, of the tile size) and the workers'
    // canvases of `tileSize` pixels, with `workers` (from WorkersFor) worker threads.
    void Draw(std::int32_t count, std::int32_t workers, std::int32_t tileSize, ImageCanvas& canvas, const Run& run);
    // Draw in two steps, so that the calling thread can do other work while the workers begin:
    // Start hands the first tiles to the workers and returns; Finish, on the same thread, draws
    // on `canvas` too, takes every tile and returns when the workers are idle again. Each Start
    // is followed by one Finish; `run` lives until then.
    void Start(std::int32_t count, std::int32_t workers, std::int32_t tileSize, const Run& run);
    void Finish(ImageCanvas& canvas);

    // The processors this process may run on.
    static std::int32_t AvailableProcessors() noexcept;

private:
    // One tile of a run: its state and, once drawn, the thread whose canvas holds it.
    struct Tile {
        bool done = false;
        bool drawn = false;
        std::int32_t holder = -1;  // a worker's index, or -1 for the calling thread
    };
    struct Worker {
        std::thread thread;
        std::unique_ptr<ImageCanvas> canvas;
        bool canvasFree = true;
    };

    void Work(std::int32_t index);
    // True while the run goes on and a tile is left to hand out.
    bool CanHandOut() const noexcept { return !stopping_ && next_ < count_; }

    std::int32_t limit_;
    std::vector<Worker> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;      // workers: a run started, a canvas came free, the run ends
    std::condition_variable finished_;  // caller: a tile drawn, a worker left the run
    const Run* run_ = nullptr;
    std::uint64_t generation_ = 0;
    std::int32_t count_ = 0;
    std::int32_t next_ = 0;
    std::int32_t tileSize_ = 0;
    std::int32_t participants_ = 0;  // workers in the run
    std::int32_t active_ = 0;        // workers not yet left it
    bool stopping_ = false;
    bool closing_ = false;
    std::vector<Tile> tiles_;
};

}  // namespace Tavrik
