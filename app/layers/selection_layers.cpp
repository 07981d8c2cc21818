/*
 * Draws the frames of the checked charts and builds the three overlay frame layers. The chart
 * frames look up each checked name in the library and stroke its extent; the overlay layers each
 * get a published selection and a walk over their record list, so one class serves three record
 * types. The makers pass references to global lists and snapshots, which the layers read at draw
 * time.
 */
#include "app/layers/selection_layers.h"

#include <algorithm>

#include "app/layers/layer_colours.h"
#include "app/layers/window_state.h"
#include "core/view_transform.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kChartModule = 0;

// With no chart window every module counts as shown.
bool ModuleShown(std::int32_t module) { return g_chartWindow == nullptr || g_chartWindow->activeModule == module; }

// The returned walk holds `list` by reference, so the list must outlive the layer; `boxOf` is
// copied in and picks the record's box, since notices keep theirs in `bounds`.
template <typename Record, typename BoxOf>
RecordWalk WalkOf(const OverlayList<Record>& list, BoxOf boxOf)
{
    return [&list, boxOf](const std::function<void(const FramedRecord&)>& visit) {
        for (const auto& record : list.records) {
            if (record) visit(FramedRecord{record->id, boxOf(*record), !record->vertices.empty()});
        }
    };
}

}  // namespace

void CSelCellsLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (!ModuleShown(kChartModule)) return;
    const ChartSelection* checked = checked_();
    if (checked == nullptr) return;
    Rgba black;
    if (!ResolveSchemeColour("CHBLK", black)) return;
    ChartLibrary& library = GetChartLibrary();
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    for (const std::string& name : checked->Names()) {
        const CellEntry* entry = library.FindEntry(name);
        // A checked name without a library entry is skipped; the rest are still framed.
        if (entry == nullptr) continue;
        const ScreenRect frame =
            transform.WorldRectToScreen(WorldRect{entry->extent[0], entry->extent[1], entry->extent[2], entry->extent[3]});
        // Min and max order the corners, whichever way the y axis turned in the mapping.
        canvas.DrawRect(static_cast<float>(std::min(frame.left, frame.right)), static_cast<float>(std::min(frame.top, frame.bottom)),
                        static_cast<float>(std::max(frame.left, frame.right)), static_cast<float>(std::max(frame.top, frame.bottom)),
                        Canvas::kStroke);
    }
}

std::shared_ptr<CSelOverlayLyr> MakeCorrectionSelectionLayer()
{
    return std::make_shared<CSelOverlayLyr>(CorrectionSelectionSnapshot(),
                                            WalkOf(g_correctionRecords, [](const CorrectionRecord& r) { return r.box; }));
}

std::shared_ptr<CSelOverlayLyr> MakeRouteSelectionLayer()
{
    return std::make_shared<CSelOverlayLyr>(RouteSelectionSnapshot(),
                                            WalkOf(g_routeRecords, [](const RouteRecord& r) { return r.box; }));
}

std::shared_ptr<CSelOverlayLyr> MakeNoticeSelectionLayer()
{
    return std::make_shared<CSelOverlayLyr>(NoticeSelectionSnapshot(),
                                            WalkOf(g_announceRecords, [](const AnnounceRecord& r) { return r.bounds; }));
}

}  // namespace Tavrik
