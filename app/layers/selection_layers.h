// The paint overlays that frame on the chart what is checked in the side panel's list of the
// active module: CSelCellsLyr the extents of the checked charts, and one CSelOverlayLyr per overlay
// module (overlay_selection_lyr.h). They draw at every paint, so the frames follow the checks
// without being told. The chart window makes all four when it is built.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "app/layers/overlay_selection_lyr.h"
#include "cloud/chart_selection.h"
#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class CSelCellsLyr : public TrackingLayer {
public:
    // Asked at every draw: the checks of the chart list, or null while the list is not shown.
    using CheckedCharts = std::function<const ChartSelection*()>;
    explicit CSelCellsLyr(CheckedCharts checked) : checked_(std::move(checked)) {}
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

private:
    CheckedCharts checked_;
};

// The three overlay frames, over the records and the list selection of corrections, routes and
// notices.
std::shared_ptr<CSelOverlayLyr> MakeCorrectionSelectionLayer();
std::shared_ptr<CSelOverlayLyr> MakeRouteSelectionLayer();
std::shared_ptr<CSelOverlayLyr> MakeNoticeSelectionLayer();

}  // namespace Tavrik
