// The engine runtime: starting the chart engine, driving its housekeeping from the window's
// 10 ms timer, and stopping it.
//
// InitRuntime brings up, in order, the folders, the settings database, the presentation library
// and dictionary, the portrayal engine with its render thread, the request cipher and the
// workspace session; a failure after the settings database is open undoes everything with
// ShutdownRuntime. All functions run on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Tavrik {

// Set last by InitRuntime, cleared first by ShutdownRuntime; PumpRuntime does nothing while it
// is clear.
extern bool g_engineReady;

// Housekeeping (name cache and pool sweeps, web-map refresh, workspace fetches, deferred full
// redraws) runs at most once in this many nanoseconds, however many timers pump.
inline constexpr std::int64_t kHousekeepingPeriodNs = 1'001'000'000;
// Web maps whose tile requests failed are refreshed at most this often.
inline constexpr std::int64_t kWebMapRefreshMs = 3000;

// What InitRuntime takes from the machine. The program uses the defaults; tests replace them to
// start the engine from a folder of their own, without a device identifier or without the
// embedded data.
struct RuntimeEnvironment {
    std::string executableFolder;  // with a trailing separator; empty: the program's own folder
    std::function<std::string()> deviceId;  // empty: the machine's identifier
    // The embedded resource of that name; empty: the program's own resources.
    std::function<std::span<const std::uint8_t>(std::string_view)> findResource;
};

// Starts the engine with the application folder `<root><folderName>/` (root: `rootFolder`, or the
// executable's folder when that is empty). True at once when the engine runs already.
bool InitRuntime(const std::string& folderName, const std::string& rootFolder);
bool InitRuntime(const std::string& folderName, const std::string& rootFolder, const RuntimeEnvironment& environment);

// Stops the render thread, cancels and waits out every background task, forgets the web maps and
// the overlay lists of this start, frees the engine and closes the settings database. Safe after
// a failed start and when called twice; never on the render thread.
void ShutdownRuntime();

// One tick of the engine: completes finished background tasks, and about once a second runs the
// housekeeping pass.
void PumpRuntime();

// Whether a background task is queued, running, or finished and waiting for the pump to complete
// it: a chained transfer (a drawing's blocks, one request after another) takes its next step only
// when the pump has completed the last, so the pump must not rest meanwhile. False while the
// engine does not run, since the pump then completes nothing.
bool BackgroundWorkPending();

// Gives back what a view at rest does not need: the web maps' images that are not drawn (their
// buffers kept by the pixel reserve within its bound), the pixel buffers written for the first
// frames that no image took, and the heap's free pages. The main window calls it when the chart
// window goes idle.
void ReleaseRestingMemory();

// The display setters of the chart window: each change runs with the render thread paused and is
// followed by a redraw of every chart from an empty tile cache.
void SetRenderTileSize(std::int32_t edge);
void SetPixelSizeMm(float millimetres);

}  // namespace Tavrik
