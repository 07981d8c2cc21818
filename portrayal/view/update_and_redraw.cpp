// UpdateAndRedrawAll inside the pause bracket.
#include "portrayal/view/update_and_redraw.h"

#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_clock.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {
namespace {

// Before the engine made the rendered-tile cache nothing drawn can be stale, so applying a change
// is running its two functions.
void Apply(const std::function<void()>& update, const std::function<void()>& after) {
    if (update) {
        update();
    }
    if (g_renderTileCache != nullptr) {
        g_renderTileCache->Clear();
        g_tilesInserted = 0;
        for (Chart* view = GetChartList().first; view != nullptr; view = view->next) {
            if (view->IsAttached()) {
                view->dirty = true;
                view->renderState->Clear();
            }
        }
    }
    if (after) {
        after();
    }
}

}  // namespace

void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after) {
    g_chartSetChangedAt = GetRenderClock().NowNs();
    g_chartSetChanged = false;
    WithRenderThreadPaused([&] { Apply(update, after); });
}

}  // namespace Tavrik
