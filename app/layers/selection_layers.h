// The paint overlays that frame on the chart what is checked in the side panel's list of the
// active module: CSelCellsLyr the extents of the checked charts, and one CSelOverlayLyr per overlay
// module (overlay_selection_lyr.h). They draw at every paint, so the frames follow the checks
// without being told. The chart window makes all four when it is built.
#pragma once

#include <memory>

#include "app/layers/overlay_selection_lyr.h"
#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class uiHost;

class CSelCellsLyr : public TrackingLayer {
public:
    explicit CSelCellsLyr(uiHost& panelHost) noexcept : host_(panelHost) {}
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

private:
    uiHost& host_;
};

// The three overlay frames, over the records and the list selection of corrections, routes and
// notices.
std::shared_ptr<CSelOverlayLyr> MakeCorrectionSelectionLayer();
std::shared_ptr<CSelOverlayLyr> MakeRouteSelectionLayer();
std::shared_ptr<CSelOverlayLyr> MakeNoticeSelectionLayer();

}  // namespace Tavrik
