// Threads per connection for the stand-in server; see connection_threads.h.
#include "tools/standin_server/connection_threads.h"

#include <thread>
#include <utility>

namespace Tavrik::Standin {

void ConnectionThreads::enqueue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ < maxThreads_) {
            ++running_;
            // Detached: the thread reports its end through running_, which shutdown waits on.
            std::thread([this, task = std::move(task)]() mutable { Serve(std::move(task)); }).detach();
            return;
        }
        waiting_.push_back(std::move(task));
        // Under the lock, so that no connection between two requests is freed for it meanwhile.
        if (idle_.CloseLongestIdle()) ++freeing_;
        CountUnserved();
    }
}

bool ConnectionThreads::FreeForWaitingConnection() {
    if (unservedCount_.load() == 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.size() <= freeing_) return false;
    ++freeing_;
    CountUnserved();
    return true;
}

void ConnectionThreads::CountUnserved() {
    unservedCount_ = waiting_.size() > freeing_ ? waiting_.size() - freeing_ : 0;
}

void ConnectionThreads::Serve(std::function<void()> task) {
    for (;;) {
        task();
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) {
            --running_;
            // Notified under the lock: shutdown may destroy this object once it sees zero.
            if (running_ == 0) allEnded_.notify_all();
            return;
        }
        task = std::move(waiting_.front());
        waiting_.pop_front();
        // Taken by a thread freed for it, or by one whose connection ended of itself: either
        // way one thread fewer is owed.
        if (freeing_ > 0) --freeing_;
        CountUnserved();
    }
}

std::size_t ConnectionThreads::Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ + waiting_.size();
}

void ConnectionThreads::shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    allEnded_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace Tavrik::Standin
