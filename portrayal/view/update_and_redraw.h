// The one way to change shared chart data and see every chart redrawn from it.
#pragma once

#include <functional>

namespace Tavrik {

// Records now as the time of the last full redraw and clears the deferred-redraw flag; then runs
// `update` with the render thread paused (directly when the render thread does not run), throws
// away every rendered tile and marks every attached chart dirty, and runs `after`. Either
// function may be empty. Both have run, on the calling (UI) thread, when the call returns.
void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after = {});

}  // namespace Tavrik
