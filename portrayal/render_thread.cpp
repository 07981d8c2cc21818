// The pause-bracket state machine between the UI thread and the render thread.
#include "portrayal/render_thread.h"

namespace Tavrik {

// The pause passes through three states, read and changed only under g_pauseMutex: RequestPause
// asks for it, PauseIfRequested on the drawing side enters it and sleeps, and Resume ends it.
// WaitUntilPaused blocks the asking thread until the request has been answered. With g_renderMode
// other than 1 the calls of the asking side return at once.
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
        g_renderWakeCv.notify_all();
        // The flag is atomic because AbortRequested reads it without taking the mutex.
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
        g_renderWakeCv.notify_all();
    }
}

bool RenderThread::AbortRequested() noexcept { return g_renderMode == 1 && g_abortFrame; }

void RenderThread::PauseIfRequested() {
    std::unique_lock lock(g_pauseMutex);
    if (g_pauseState != kRenderPauseRequested) {
        return;
    }
    g_pauseState = kRenderPaused;
    g_renderPausedCv.notify_all();
    // The wait gives up the mutex, so that Resume can take it and change the state. The predicate
    // keeps a spurious wake-up from ending the pause early.
    g_renderWakeCv.wait(lock, [] { return g_pauseState != kRenderPaused; });
}

}  // namespace Tavrik
