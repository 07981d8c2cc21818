// Handing tiles out to the workers and taking them back in order.
#include "portrayal/frames/tile_workers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#include "portrayal/frames/image_canvas.h"

namespace Tavrik {
namespace {

// Draws a run's tiles on several threads while the calling thread takes them strictly in order.
// Start publishes the run under mutex_ and wakes the workers; each of them, and the caller inside
// Finish, claims the next index from next_, draws with the mutex released, then records the result
// in tiles_. A canvas stays occupied until its tile is taken, which bounds the tiles drawn ahead
// to one per thread. Finish waits for active_ to reach zero before it drops the pointer to the
// run.
constexpr std::int32_t kMostWorkers = 8;
// How often a render thread waiting for a worker's tile looks whether the frame was abandoned.
constexpr std::chrono::milliseconds kStopPoll{1};

}  // namespace

std::int32_t TileWorkers::DefaultLimit() noexcept { return std::clamp(AvailableProcessors() - 1, 0, kMostWorkers); }

// The reserve covers the largest count Start can reach, so adding workers later never moves a
// Worker.
TileWorkers::TileWorkers(std::int32_t limit) : limit_(std::max(0, limit)) {
    workers_.reserve(static_cast<std::size_t>(limit_));
}

// closing_ is looked at only between runs, so Finish must have returned before destruction; a
// worker asleep inside a run would not see it.
TileWorkers::~TileWorkers() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (Worker& worker : workers_) {
        worker.thread.join();
    }
}

std::int32_t TileWorkers::AvailableProcessors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<std::int32_t>(std::max(1U, std::thread::hardware_concurrency()));
}

// One tile stays for the caller: with a limit of 3, one tile gives 0 workers, three give 2 and
// twenty give 3.
std::int32_t TileWorkers::WorkersFor(std::size_t tiles) const noexcept {
    if (tiles < 2) {
        return 0;
    }
    return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(limit_), tiles - 1));
}

void TileWorkers::Draw(std::int32_t count, std::int32_t workers, std::int32_t tileSize, ImageCanvas& canvas,
                       const Run& run) {
    Start(count, workers, tileSize, run);
    Finish(canvas);
}

void TileWorkers::Start(std::int32_t count, std::int32_t workers, std::int32_t tileSize, const Run& run) {
    workers = std::clamp(workers, 0, limit_);
    const std::lock_guard lock(mutex_);
    while (static_cast<std::int32_t>(workers_.size()) < workers) {
        const auto index = static_cast<std::int32_t>(workers_.size());
        Worker& worker = workers_.emplace_back();
        worker.canvas = std::make_unique<ImageCanvas>();
        // Sized here rather than on the worker, so that the canvases take the buffers the pixel
        // reserve wrote for them before the frame's later images (the tile cache's) take the rest;
        // a canvas that cannot be made now is tried again by its worker.
        worker.canvas->Resize(static_cast<std::uint32_t>(std::max(tileSize, 0)),
                              static_cast<std::uint32_t>(std::max(tileSize, 0)));
        worker.thread = std::thread([this, index] { Work(index); });
    }
    run_ = &run;
    count_ = count;
    next_ = 0;
    tileSize_ = tileSize;
    participants_ = workers;
    active_ = workers;
    stopping_ = false;
    tiles_.assign(static_cast<std::size_t>(count), Tile{});
    for (Worker& worker : workers_) {
        worker.canvasFree = true;
    }
    // The changed number tells a sleeping worker that this is a run it has not joined yet. The
    // fields above are set under the same lock, so it sees them complete.
    ++generation_;
    wake_.notify_all();
}

void TileWorkers::Finish(ImageCanvas& canvas) {
    std::unique_lock lock(mutex_);
    const Run& run = *run_;
    bool ownCanvasFree = true;
    const std::int32_t count = count_;
    for (std::int32_t i = 0; i < count; ++i) {
        bool abandoned = false;
        while (!tiles_[static_cast<std::size_t>(i)].done) {
            if (run.stop()) {
                abandoned = true;
                break;
            }
            // Indices go out in order, so while tile i is unclaimed all earlier ones have been
            // taken and this canvas is free: the caller can then draw it itself, even when no
            // worker got a canvas.
            if (ownCanvasFree && CanHandOut()) {
                const std::int32_t index = next_++;
                lock.unlock();
                const bool drawn = run.draw(index, canvas);
                lock.lock();
                tiles_[static_cast<std::size_t>(index)] = Tile{true, drawn, -1};
                ownCanvasFree = false;
                continue;
            }
            // Timed because nothing signals finished_ when stop() turns true.
            finished_.wait_for(lock, kStopPoll);
        }
        if (abandoned) {
            break;
        }
        const Tile tile = tiles_[static_cast<std::size_t>(i)];
        lock.unlock();
        run.take(i, tile.holder < 0 ? canvas : *workers_[static_cast<std::size_t>(tile.holder)].canvas, tile.drawn);
        lock.lock();
        if (tile.holder < 0) {
            ownCanvasFree = true;
        } else {
            workers_[static_cast<std::size_t>(tile.holder)].canvasFree = true;
            wake_.notify_all();
        }
    }
    // After an abandoned run, workers may be asleep with untaken tiles on their canvases;
    // stopping_ makes CanHandOut false and lets them out.
    stopping_ = true;
    wake_.notify_all();
    finished_.wait(lock, [this] { return active_ == 0; });
    run_ = nullptr;
}

void TileWorkers::Work(std::int32_t index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return closing_ || (generation_ != seen && index < participants_ && run_ != nullptr);
        });
        if (closing_) {
            return;
        }
        seen = generation_;
        const Run& run = *run_;
        Worker& self = workers_[static_cast<std::size_t>(index)];
        const std::int32_t tileSize = tileSize_;
        lock.unlock();
        ImageCanvas& canvas = *self.canvas;
        const bool ready = (canvas.IsValid() && canvas.Width() == tileSize) ||
                           canvas.Resize(static_cast<std::uint32_t>(tileSize), static_cast<std::uint32_t>(tileSize));
        // Called even when the canvas could not be made, so that leave below has its match; such a
        // worker just draws nothing.
        run.enter(index);
        lock.lock();
        while (ready) {
            wake_.wait(lock, [&] { return !CanHandOut() || self.canvasFree; });
            if (!CanHandOut() || run.stop()) {
                break;
            }
            const std::int32_t tile = next_++;
            lock.unlock();
            const bool drawn = run.draw(tile, canvas);
            lock.lock();
            tiles_[static_cast<std::size_t>(tile)] = Tile{true, drawn, index};
            self.canvasFree = false;
            finished_.notify_all();
        }
        lock.unlock();
        // leave comes before active_ drops, so once Finish returns no worker still uses the run.
        run.leave();
        lock.lock();
        --active_;
        finished_.notify_all();
    }
}

}  // namespace Tavrik
