// The pause-bracket state machine between the UI thread and the render thread, and the render
// loop itself.
#include "portrayal/view/render_thread.h"

#include <vector>

#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/frames/tile_workers.h"
#include "portrayal/frames/tiles_around.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_clock.h"

namespace Tavrik {
namespace {

// A wake signalled while the render thread was not waiting; under g_pauseMutex. The idle wait
// skips its sleep when it is set, so that a view change made during a frame is drawn at once.
bool wakePending = false;

// Views whose frame images could not be made are left out of the search until the next wake or
// idle timeout, so that the thread waits instead of trying them again at full speed.
void ForgetUnavailableImages() {
    for (Chart* view = GetChartList().first; view != nullptr; view = view->next) {
        if (view->renderState) {
            view->renderState->imagesUnavailable = false;
        }
    }
}

}  // namespace

std::mutex g_renderMutex;
Chart* g_renderCursor = nullptr;
std::mutex g_pauseMutex;
std::condition_variable g_renderWakeCv;
std::condition_variable g_renderPausedCv;
std::int32_t g_pauseState = kRenderRunning;
std::int32_t g_renderMode = 0;
std::atomic<bool> g_renderStop{false};
std::atomic<bool> g_abortFrame{false};
std::thread g_renderThread;
bool g_chartSetChanged = false;
std::int64_t g_chartSetChangedAt = 0;

void RenderThread::Start() {
    if (IsRunning()) {
        return;
    }
    g_renderMode = 1;
    g_renderStop = false;
    g_renderThread = std::thread(&RenderThread::Run);
}

void RenderThread::Stop() {
    if (!g_renderThread.joinable()) {
        return;
    }
    g_renderStop = true;
    g_abortFrame = true;
    {
        std::lock_guard lock(g_pauseMutex);
        g_pauseState = kRenderRunning;
        wakePending = true;
        g_renderWakeCv.notify_all();
    }
    g_renderThread.join();
    g_renderThread = std::thread();
    g_renderMode = 0;
    g_renderCursor = nullptr;
}

bool RenderThread::IsRunning() noexcept {
    return g_renderMode == 1 && g_renderThread.get_id() != std::thread::id();
}

void RenderThread::RequestPause() {
    if (g_renderMode != 1) {
        return;
    }
    std::lock_guard lock(g_pauseMutex);
    if (g_pauseState == kRenderRunning) {
        g_pauseState = kRenderPauseRequested;
        wakePending = true;
        g_renderWakeCv.notify_all();
        g_abortFrame = true;
    }
}

void RenderThread::WaitUntilPaused() {
    if (g_renderMode != 1) {
        return;
    }
    std::unique_lock lock(g_pauseMutex);
    g_renderPausedCv.wait(lock, [] { return g_pauseState != kRenderPauseRequested; });
}

void RenderThread::Resume() {
    if (g_renderMode != 1) {
        return;
    }
    std::lock_guard lock(g_pauseMutex);
    if (g_pauseState == kRenderPaused) {
        g_renderWakeCv.notify_all();
    }
    g_pauseState = kRenderRunning;
}

void RenderThread::Wake() {
    if (g_renderMode != 1) {
        return;
    }
    std::lock_guard lock(g_pauseMutex);
    if (g_pauseState == kRenderRunning) {
        wakePending = true;
        g_renderWakeCv.notify_all();
    }
}

bool RenderThread::AbortRequested() noexcept { return g_renderMode == 1 && g_abortFrame; }

bool RenderThread::PauseIfRequested() {
    std::unique_lock lock(g_pauseMutex);
    if (g_pauseState != kRenderPauseRequested) {
        return false;
    }
    g_pauseState = kRenderPaused;
    g_renderPausedCv.notify_all();
    g_renderWakeCv.wait(lock, [] { return g_pauseState != kRenderPaused; });
    return true;
}

Chart* RenderThread::FindWork() {
    ChartList& list = GetChartList();
    if (g_renderCursor == nullptr) {
        g_renderCursor = list.first;
    }
    Chart* const start = g_renderCursor;
    while (g_renderCursor != nullptr) {
        Chart* view = g_renderCursor;
        if (view->IsAttached()) {
            bool hasArea = false;
            {
                // A resize or view change in progress completes first.
                std::lock_guard lock(g_renderMutex);
                hasArea = view->transform.width > 0 && view->transform.height > 0;
            }
            if (hasArea && view->dirty && !view->renderState->imagesUnavailable) {
                return view;
            }
        }
        g_renderCursor = view->next != nullptr ? view->next : list.first;
        if (g_renderCursor == start) {
            g_renderCursor = nullptr;
        }
    }
    return nullptr;
}

bool RenderThread::IdleWait(std::int64_t ns) {
    std::unique_lock lock(g_pauseMutex);
    if (!wakePending && g_pauseState == kRenderRunning && !g_renderStop) {
        GetRenderClock().WaitFor(lock, g_renderWakeCv, ns);
    }
    wakePending = false;
    return !g_renderStop;
}

void RenderThread::Run() {
    ImageCanvas tileCanvas;
    std::vector<std::uint64_t> tiles;
    RenderTileSet tileSet;
    TileWorkers workers;
    // The view whose last frame was complete, while tiles around it may be left to draw, and
    // since when on the render clock; forgotten at a pause, which may detach it.
    Chart* resting = nullptr;
    std::int64_t restingSince = 0;
    for (;;) {
        if (PauseIfRequested()) {
            resting = nullptr;
        }
        if (g_renderStop) {
            break;
        }
        g_abortFrame = false;
        Chart* work = FindWork();
        if (g_abortFrame) {
            continue;
        }
        const std::int64_t rested = resting != nullptr ? GetRenderClock().NowNs() - restingSince : 0;
        if (work == nullptr && resting != nullptr && rested >= kRestBeforeTilesAroundNs) {
            if (DrawTilesAround(*resting->renderState, tileCanvas, &workers)) {
                resting = nullptr;
            }
            continue;
        }
        if (work == nullptr) {
            if (!IdleWait(resting != nullptr ? kRestBeforeTilesAroundNs - rested : kIdleWaitNs)) {
                break;
            }
            ForgetUnavailableImages();
            continue;
        }
        if (RenderFrame(*work->renderState, tiles, tileCanvas, tileSet, &workers)) {
            g_renderCursor = work->next;
            resting = work->dirty || work->renderState->imagesUnavailable ? nullptr : work;
            restingSince = GetRenderClock().NowNs();
        }
        if (g_renderStop) {
            break;
        }
    }
}

}  // namespace Tavrik
