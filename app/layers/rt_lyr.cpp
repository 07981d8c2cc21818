/*
 * Draws the routes in one pass over the loaded records. A frame starts only when the renderer, the
 * records, the active module and both presentation items are there; each route whose box meets the
 * view is then projected, thinned and drawn, symbols first and line after. BeginDraw and EndDraw
 * bracket the pass, and the scratch points are refilled for each route.
 */
#include "app/layers/rt_lyr.h"

#include <memory>

#include "app/layers/overlay_frame.h"
#include "app/layers/window_state.h"
#include "overlays/route_store.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/labels/text_style.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"

namespace Tavrik {

void CRTLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (FrameDropped()) return;
    if (g_symbolRenderer == nullptr || g_textStyle == nullptr || !g_routeRecords.loaded) return;
    const std::size_t count = g_routeRecords.records.size();
    if (count == 0) return;
    const std::shared_ptr<const PublishedSelection> shown = RouteSelectionSnapshot().Take();
    if (shown == nullptr || !shown->moduleActive) return;
    const std::int16_t waypoint = ItemIndexOf(g_presentationLibrary, LibraryTable::kSymbols, "WAYPNT01");
    const std::int16_t leg = ItemIndexOf(g_presentationLibrary, LibraryTable::kLinestyles, "PLNRTE03");
    if (waypoint < 0 || leg < 0) return;

    SymbolRenderer& renderer = *g_symbolRenderer;
    const OverlayFrame frame(transform);
    renderer.clipRect = {frame.screen.minX, frame.screen.minY, frame.screen.maxX, frame.screen.maxY};
    renderer.BeginDraw(&canvas);
    for (std::size_t i = 0; i < count; ++i) {
        const RouteRecord* route = g_routeRecords.records[i].get();
        if (route == nullptr) break;
        if (route->vertices.empty() || !BoxesMeet(route->box, frame.world)) continue;
        // Sized for the case that thinning drops nothing.
        screenPoints.resize(route->vertices.size());
        const std::int32_t kept = frame.pixels.MapThinned(route->vertices.data(),
                                                    static_cast<std::int32_t>(route->vertices.size()), screenPoints.data());
        for (std::int32_t k = 0; k < kept; ++k) {
            const IntPoint& p = screenPoints[static_cast<std::size_t>(k)];
            // Vertices off the screen get no symbol but stay in the points, so a leg that crosses
            // the edge is still drawn.
            if (frame.screen.Contains(p)) renderer.DrawSymbol(waypoint, p.x, p.y, 0);
        }
        if (kept >= 2) renderer.DrawComplexLine(screenPoints.data(), kept, leg);
        // Leaves the loop instead of returning, so EndDraw still runs.
        if (FrameDropped()) break;
    }
    renderer.EndDraw();
}

}  // namespace Tavrik
