// UpdateAndRedrawAll inside the pause bracket.
#include "portrayal/update_and_redraw.h"

#include "core/steady_clock.h"
#include "portrayal/render_thread.h"

namespace Tavrik {
namespace {

// The rendered-tile cache and the chart list are created by the engine start; until they exist
// there is nothing drawn that could be stale, so applying a change is running its two functions.
void Apply(const std::function<void()>& update, const std::function<void()>& after) {
    if (update) {
        update();
    }
    if (after) {
        after();
    }
}

}  // namespace

void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after) {
    g_chartSetChangedAt = SteadyNowNs();
    g_chartSetChanged = false;
    if (!RenderThread::IsRunning()) {
        Apply(update, after);
        return;
    }
    RenderPauseGuard pause;
    Apply(update, after);
}

}  // namespace Tavrik
