/*
 * Paints one frame of notices from the shared records through the shared symbol renderer. Draw
 * first leaves if there is nothing to show, then maps each notice that meets the screen to pixels
 * and draws its outline and markers between BeginDraw and EndDraw. A dropped frame is noticed
 * before the start and after each notice, so a long list can't hold up the next frame.
 */
#include "app/layers/announce_lyr.h"

#include <algorithm>
#include <memory>

#include "app/layers/marker_image.h"
#include "app/layers/notice_geometry.h"
#include "app/layers/overlay_frame.h"
#include "app/layers/window_state.h"
#include "overlays/announce_store.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// A line or a closed ring in the notices' dashes.
void DrawDashed(SymbolRenderer& renderer, Canvas& canvas, const IntPoint* points, std::int32_t count, const Rgba& colour)
{
    // Millimetres become pixels: at symbol scale 1 and pixel size 0.25 the width is 0.5 / 0.25 =
    // 2. The floor of 0.5 keeps the line from vanishing on coarse pixels.
    const float width =
        std::max(0.5f, CAnnounceLyr::kOutlineWidthMm * renderer.SymbolScale() / renderer.PixelSize());
    canvas.SetStrokeWidth(width);
    canvas.SetStrokeColor(colour.r, colour.g, colour.b, colour.a);
    renderer.DrawDashedPolyline(points, count, renderer.DashLength(), renderer.DashGap());
}

}  // namespace

void CAnnounceLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (FrameDropped()) return;
    if (g_symbolRenderer == nullptr || !g_announceRecords.loaded) return;
    const std::size_t count = g_announceRecords.records.size();
    if (count == 0) return;
    // Holding the pointer keeps this snapshot alive for the call, even if a newer one is published
    // meanwhile.
    const std::shared_ptr<const PublishedSelection> shown = NoticeSelectionSnapshot().Take();
    if (shown == nullptr || !shown->moduleActive) return;
    // Without this line style the whole layer stays empty, point notices included.
    if (ItemIndexOf(g_presentationLibrary, LibraryTable::kLinestyles, "PLNRTE03") < 0) return;

    SymbolRenderer& renderer = *g_symbolRenderer;
    const Rgba colour = renderer.TokenColor("PLRTE");
    const OverlayFrame frame(transform);
    renderer.clipRect = {frame.screen.minX, frame.screen.minY, frame.screen.maxX, frame.screen.maxY};
    renderer.BeginDraw(&canvas);
    const Image* marker = images_.Get(kMarkerImageId, u"PNG");
    const float markerHeight = kMarkerHeightMm / g_pixelSizeMm;
    const auto drawMarker = [&](const IntPoint& at) {
        if (marker != nullptr) DrawMarkerImage(canvas, *marker, at, markerHeight);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const AnnounceRecord* notice = g_announceRecords.records[i].get();
        // Ends the loop with break, not return, so that EndDraw still runs.
        if (notice == nullptr) break;
        if (notice->vertices.empty() || !BoxesMeet(notice->bounds, frame.world)) continue;
        if (notice->kind == kKindPoint) {
            // The bounds may meet the screen while single vertices lie outside, so each is tested
            // before it is mapped.
            for (const IntPoint& vertex : notice->vertices)
                if (frame.world.Contains(vertex)) drawMarker(frame.pixels.Map(vertex.x, vertex.y));
        } else if (const std::int32_t kept = MapNoticeOutline(*notice, frame.pixels, screenPoints)) {
            // Only the first `kept` scratch points belong to this notice; with none kept, outline
            // and marker are both skipped.
            DrawDashed(renderer, canvas, screenPoints.data(), kept, colour);
            drawMarker(OutlineMarkerPoint(notice->kind, screenPoints.data(), kept));
        }
        if (FrameDropped()) break;
    }
    renderer.EndDraw();
}

}  // namespace Tavrik
