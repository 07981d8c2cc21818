// The stand-in server's task queue: every accepted connection is served on a thread of its own,
// started when it arrives, so that clients that trickle their requests hold only their own
// threads and never keep a normal request waiting behind them. Past the thread limit connections
// wait in arrival order for the next thread that finishes, and the connection idle longest is
// closed for each of them (idle_connections.h). Threads end with their connections.
#pragma once

#include "tools/standin_server/idle_connections.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Tavrik::Standin {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(std::size_t maxThreads, IdleConnections& idle) : maxThreads_(maxThreads), idle_(idle) {}
    ~ConnectionThreads() override { shutdown(); }

    // Runs the connection's task on a new thread, or queues it while every thread is taken and
    // closes the connection idle longest to free one.
    void enqueue(std::function<void()> task) override;
    // Returns once every task queued before has run and every thread has ended.
    void shutdown() override;

    // True while connections wait for a thread: a connection between two requests then gives
    // its thread up rather than wait for its next request.
    bool ConnectionsWaiting() const noexcept { return waitingCount_.load() > 0; }
    // The connections being served or waiting for a thread.
    std::size_t Connections();

private:
    // The body of one thread: its first task, then queued ones while there are any.
    void Serve(std::function<void()> task);

    const std::size_t maxThreads_;
    IdleConnections& idle_;
    std::atomic<std::size_t> waitingCount_{0};
    std::mutex mutex_;
    std::condition_variable allEnded_;
    std::deque<std::function<void()>> waiting_;
    std::size_t running_ = 0;
};

}  // namespace Tavrik::Standin
