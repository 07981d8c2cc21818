/*
 * Shares the numbered tasks of one run between the caller and sleeping workers. Run sets the
 * counters under the mutex, raises the run number to wake the workers and then takes tasks itself.
 * Each thread claims an index under the lock but runs the task unlocked.
 */
#include "app/layers/band_pool.h"

#include <sched.h>

#include <algorithm>

namespace Tavrik {

BandPool::BandPool(std::int32_t threads) : threads_(std::max(1, threads)) {}

BandPool::~BandPool()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::int32_t BandPool::AvailableProcessors() noexcept
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<std::int32_t>(std::max(1U, std::thread::hardware_concurrency()));
}

void BandPool::Run(std::int32_t count, const std::function<void(std::int32_t)>& task)
{
    if (count <= 0) return;
    if (threads_ == 1 || count == 1) {
        for (std::int32_t i = 0; i < count; ++i) task(i);
        return;
    }
    while (static_cast<std::int32_t>(workers_.size()) < threads_ - 1) workers_.emplace_back([this] { Work(); });
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    done_ = 0;
    ++run_;
    wake_.notify_all();
    RunTasks(lock);
    // The task belongs to the caller, so Run must not return while a worker is still inside it. A
    // worker waking later finds task_ null and goes back to sleep.
    finished_.wait(lock, [this] { return done_ == count_; });
    task_ = nullptr;
}

void BandPool::RunTasks(std::unique_lock<std::mutex>& lock)
{
    while (task_ != nullptr && next_ < count_) {
        const std::function<void(std::int32_t)>& task = *task_;
        const std::int32_t index = next_++;
        lock.unlock();
        task(index);
        lock.lock();
        if (++done_ == count_) finished_.notify_all();
    }
}

void BandPool::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t seen = 0;
    while (true) {
        // Comparing run numbers ignores spurious wakes and lets a thread that started after the
        // notify still join: it has seen 0 while run_ is already 1.
        wake_.wait(lock, [&] { return stopping_ || run_ != seen; });
        if (stopping_) return;
        seen = run_;
        RunTasks(lock);
    }
}

}  // namespace Tavrik
