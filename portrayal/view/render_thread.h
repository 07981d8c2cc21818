// The render thread's pause bracket: how a writer of shared chart data makes the render thread
// stand still between frames.
//
// The thread walks the attached map views round-robin from a cursor and draws each dirty one
// that has a size with RenderFrame into that view's images; with nothing dirty it waits on its
// wake condition for at most half a second.
//
// Shared chart data (chart library, cells, overlay stores, layer lists, web maps, display
// settings, tile and pixel size) has no lock of its own. A writer on the UI thread brackets its
// change with RequestPause, WaitUntilPaused and Resume; the render thread, at the top of each
// pass of its loop, calls PauseIfRequested and stands there, outside any frame, until Resume.
// Every operation here does nothing unless the engine has started the render thread
// (`g_renderMode` 1), so writers that run before the engine starts change the data directly.
// Brackets are taken on the UI thread only and do not nest.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Tavrik {

class Chart;

// Pause states.
inline constexpr std::int32_t kRenderRunning = 0;
inline constexpr std::int32_t kRenderPauseRequested = 1;
inline constexpr std::int32_t kRenderPaused = 2;

// Guards the transforms and frame images of attached views between the UI thread and the render
// thread. Never taken while g_pauseMutex is held.
extern std::mutex g_renderMutex;
// Guards g_pauseState; every wait on the two condition variables uses it. Never held while
// g_renderMutex is taken.
extern std::mutex g_pauseMutex;
// Wakes the render thread while it is paused and while it idles between frames.
extern std::condition_variable g_renderWakeCv;
// Signalled by the render thread when it enters the paused state.
extern std::condition_variable g_renderPausedCv;
// kRenderRunning, kRenderPauseRequested or kRenderPaused; only under g_pauseMutex.
extern std::int32_t g_pauseState;
// 1 from the start of the render thread until the engine stops, else 0.
extern std::int32_t g_renderMode;
// The render thread must end.
extern std::atomic<bool> g_renderStop;
// The frame being drawn is to be dropped.
extern std::atomic<bool> g_abortFrame;
// The render thread; its id is not the empty id while it runs.
extern std::thread g_renderThread;
// The attached view at which the render thread's next search for work starts; null: the head of
// the chart list. Changed by the render thread, and by detaching with the thread paused.
extern Chart* g_renderCursor;
// The set of chart files changed and a full redraw is due (set by the workspace, acted on by the
// engine pump), and the steady-clock time in nanoseconds of that change or of the last full
// redraw.
extern bool g_chartSetChanged;
extern std::int64_t g_chartSetChangedAt;

class RenderThread {
public:
    RenderThread() = delete;

    // Idle wait of the render loop when no view is dirty: a wake that comes while the thread is
    // busy is remembered, so this is only the longest a lost signal could cost.
    static constexpr std::int64_t kIdleWaitNs = 500'000'000;
    // How long a view rests, its frame complete, before the tiles around it are drawn ahead of a
    // pan: the frames of a pan under way follow one another sooner, and drawing tiles between
    // them would only be abandoned at the next one, delaying it.
    static constexpr std::int64_t kRestBeforeTilesAroundNs = 150'000'000;

    // Starts the thread once (g_renderMode 1); a second call does nothing.
    static void Start();
    // Ends the thread: stop and abort flags, the pause state back to running, a wake, the join;
    // then g_renderMode 0 and no cursor. Nothing when it does not run.
    static void Stop();
    // True when the render thread has been started and not yet stopped.
    static bool IsRunning() noexcept;
    // State 0 to 1, wake the thread, set the abort flag; nothing when a pause is already
    // requested or in force.
    static void RequestPause();
    // Waits while the state is 1: returns once the thread stands paused (or after a concurrent
    // Resume), whatever spurious wake-ups occur.
    static void WaitUntilPaused();
    // Back to state 0, waking the thread when it was paused.
    static void Resume();
    // Wakes the thread from its idle wait when no pause is requested.
    static void Wake();
    // The draw passes poll it between features and give up their frame when it is true.
    static bool AbortRequested() noexcept;
    // The top of the render loop: when a pause was requested, enter the paused state, signal
    // the writer and stand until Resume; true when it stood. Called on the render thread only.
    static bool PauseIfRequested();

private:
    // The thread procedure.
    static void Run();
    // The dirty attached view with a size at or after the cursor, or null.
    static Chart* FindWork();
    // Waits for a wake or `ns`; false when the thread must end.
    static bool IdleWait(std::int64_t ns);
};

// The pause bracket as a scope: requests the pause and waits for it on construction, resumes on
// destruction, so a change that throws never leaves the render thread standing.
class RenderPauseGuard {
public:
    RenderPauseGuard() {
        RenderThread::RequestPause();
        RenderThread::WaitUntilPaused();
    }
    ~RenderPauseGuard() { RenderThread::Resume(); }
    RenderPauseGuard(const RenderPauseGuard&) = delete;
    RenderPauseGuard& operator=(const RenderPauseGuard&) = delete;
};

// Runs `change` with the render thread standing, or directly when it does not run.
template <typename Change>
void WithRenderThreadPaused(Change&& change) {
    if (!RenderThread::IsRunning()) {
        change();
        return;
    }
    RenderPauseGuard pause;
    change();
}

}  // namespace Tavrik
