// Test support for the frame renderer and the render loop: a render clock the test drives, and
// the engine state a frame needs (tile size, rendered-tile cache, passes), put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "portrayal/frames/frame_renderer.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/view/render_clock.h"
#include "portrayal/view/render_thread.h"
#include "tests/support/gui_application.h"

namespace Tavrik::testing {

// Time stands still unless the test moves it; an idle wait lasts until a wake (or a spurious
// return), and is counted, so a test sees whether the render loop waits or spins.
class ManualRenderClock final : public RenderClock {
public:
    std::int64_t NowNs() override { return now; }
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::int64_t) override {
        ++waits;
        wake.wait(lock);
    }

    // Waits (bounded) until the loop has entered its idle wait `count` times in all.
    bool ReachesWaits(int count) const {
        for (int i = 0; i < 4000 && waits < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return waits >= count;
    }

    std::atomic<std::int64_t> now{1000};
    std::atomic<int> waits{0};
};

// Sets the engine up for frames: tile size, a fresh rendered-tile cache and empty passes; the
// test fills in the passes. Puts everything back, stopping the render thread first.
class FrameEngine {
public:
    explicit FrameEngine(std::int32_t tileSize) {
        Tavrik::testing::EnsureGuiApplication();
        savedTileSize_ = g_tileSize;
        g_tileSize = tileSize;
        g_tilesInserted = 0;
        g_renderTileCache = cache.get();
        GetFrameRenderHooks() = FrameRenderHooks{};
    }
    ~FrameEngine() {
        RenderThread::Stop();
        SetRenderClock(nullptr);
        GetFrameRenderHooks() = FrameRenderHooks{};
        g_renderTileCache = nullptr;
        g_tileSize = savedTileSize_;
        g_tilesInserted = 0;
        g_abortFrame = false;
    }
    FrameEngine(const FrameEngine&) = delete;
    FrameEngine& operator=(const FrameEngine&) = delete;

    std::unique_ptr<RenderTileCache> cache = std::make_unique<RenderTileCache>();

private:
    std::int32_t savedTileSize_;
};

}  // namespace Tavrik::testing
