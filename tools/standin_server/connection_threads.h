// The stand-in server's task queue: every accepted connection is served on a thread of its own,
// started when it arrives, so that clients that trickle their requests hold only their own
// threads and never keep a normal request waiting behind them. Past the thread limit connections
// wait in arrival order for the next thread that finishes, and one thread is freed for each of
// them: the connection idle longest is closed (idle_connections.h), or where none is idle, the
// next connection to finish a request gives its thread up. Threads end with their connections.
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

    // True when a connection waits for a thread and no thread is being freed for it: the caller,
    // a connection between two requests, is then counted as freed for it, and gives its thread
    // up rather than wait for its next request. One thread is freed for each waiting connection,
    // so that a burst of answers does not close more kept-alive connections than it needs.
    bool FreeForWaitingConnection();
    // The connections being served or waiting for a thread.
    std::size_t Connections();

private:
    // The body of one thread: its first task, then queued ones while there are any.
    void Serve(std::function<void()> task);

    // Under the lock: the waiting connections that no thread is being freed for, published.
    void CountUnserved();

    const std::size_t maxThreads_;
    IdleConnections& idle_;
    // Waiting connections that no thread is being freed for: read without the lock between two
    // requests of every connection, where it is nearly always 0.
    std::atomic<std::size_t> unservedCount_{0};
    std::mutex mutex_;
    std::condition_variable allEnded_;
    std::deque<std::function<void()>> waiting_;
    // Threads being freed for the waiting connections, which will take one when they end.
    std::size_t freeing_ = 0;
    std::size_t running_ = 0;
};

}  // namespace Tavrik::Standin
