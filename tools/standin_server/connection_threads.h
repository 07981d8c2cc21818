// The stand-in server's task queue: every accepted connection is served on a thread of its own,
// started when it arrives, so that clients that trickle their requests hold only their own
// threads and never keep a normal request waiting behind them. Past the thread limit connections
// wait in arrival order for the next thread that finishes. Threads end with their connections.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Tavrik::Standin {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t maxThreads) : maxThreads_(maxThreads) {}
    ~ConnectionThreads() override { shutdown(); }

    // Runs the connection's task on a new thread, or queues it while every thread is taken.
    void enqueue(std::function<void()> task) override;
    // Returns once every task queued before has run and every thread has ended.
    void shutdown() override;

private:
    // The body of one thread: its first task, then queued ones while there are any.
    void Serve(std::function<void()> task);

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable allEnded_;
    std::deque<std::function<void()>> waiting_;
    std::size_t running_ = 0;
};

}  // namespace Tavrik::Standin
