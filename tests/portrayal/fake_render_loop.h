// A stand-in render thread for the pause-bracket tests: it runs the top of the render loop
// (PauseIfRequested) and counts its passes, as the real loop would between frames. Starting it
// sets the engine state that makes the render thread count as running; destroying it stops and
// joins it and puts that state back.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "portrayal/view/render_thread.h"

namespace Tavrik::testing {

class FakeRenderLoop {
public:
    FakeRenderLoop() {
        g_renderStop = false;
        g_renderMode = 1;
        g_renderThread = std::thread([this] {
            while (!g_renderStop) {
                RenderThread::PauseIfRequested();
                ++passes;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }

    ~FakeRenderLoop() {
        g_renderStop = true;
        {
            std::lock_guard lock(g_pauseMutex);
            g_pauseState = kRenderRunning;
            g_renderWakeCv.notify_all();
        }
        g_renderThread.join();
        g_renderMode = 0;
        g_abortFrame = false;
    }

    FakeRenderLoop(const FakeRenderLoop&) = delete;
    FakeRenderLoop& operator=(const FakeRenderLoop&) = delete;

    // Waits until the loop has made `count` more passes; false when it does not within a second.
    bool MakesPasses(int count) const {
        const int target = passes + count;
        for (int i = 0; i < 1000 && passes < target; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return passes >= target;
    }

    std::atomic<int> passes{0};
};

inline std::int32_t PauseState() {
    std::lock_guard lock(g_pauseMutex);
    return g_pauseState;
}

}  // namespace Tavrik::testing
