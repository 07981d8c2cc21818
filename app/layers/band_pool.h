// A small pool of drawing threads owned by one layer: it runs the bands of a frame at once, the
// calling thread drawing one of them too. The threads start with the first frame that needs them
// and stop when the pool is destroyed; between frames they sleep. The pool is the layer's own
// and never the toolkit's shared one, so that other drawing neither waits for it nor slows it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Tavrik {

class BandPool {
public:
    // `threads` counts the caller: a pool of 1 runs every task on the calling thread.
    explicit BandPool(std::int32_t threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    std::int32_t Threads() const noexcept { return threads_; }
    // Calls task(i) once for every i in [0, count), spread over the pool's threads and the
    // caller's, and returns when all calls have returned. One caller at a time.
    void Run(std::int32_t count, const std::function<void(std::int32_t)>& task);

    // The processors this process may run on (its affinity), at least 1.
    static std::int32_t AvailableProcessors() noexcept;

private:
    void Work();
    // Takes and runs tasks of the current run until none is left; `lock` is held between tasks.
    void RunTasks(std::unique_lock<std::mutex>& lock);

    const std::int32_t threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(std::int32_t)>* task_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t next_ = 0;
    std::int32_t done_ = 0;
    std::uint64_t run_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace Tavrik
