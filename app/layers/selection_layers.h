// The paint overlays that frame on the chart what is checked in the side panel's list of the
// active module: CSelCellsLyr the extents of the checked charts, and one CSelOverlayLyr per
// overlay module (corrections, routes, notices) the boxes of its checked records grown by 3 mm.
// They run on the UI thread at every paint and read the lists' checks then, so the frames follow
// the checks without being told. The chart window makes all four when it is built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/int_geometry.h"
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

// One record of an overlay list as the frame sees it.
struct FramedRecord {
    std::int32_t id = 0;
    IntRect box;  // hundredths of a metre
    bool hasVertices = false;
};
// Calls its argument for every record of an overlay list, in list order.
using RecordWalk = std::function<void(const std::function<void(const FramedRecord&)>&)>;

class CSelOverlayLyr : public TrackingLayer {
public:
    // `module` is the chart window's module index, `listId` the list's view id in the panel.
    CSelOverlayLyr(uiHost& panelHost, std::int32_t module, std::uint32_t listId, RecordWalk records)
        : host_(panelHost), module_(module), listId_(listId), records_(std::move(records)) {}
    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kMarginMm = 3.0f;

private:
    uiHost& host_;
    std::int32_t module_;
    std::uint32_t listId_;
    RecordWalk records_;
};

// The three overlay frames: corrections (module 1), routes (2) and notices (3).
std::shared_ptr<CSelOverlayLyr> MakeCorrectionSelectionLayer(uiHost& host);
std::shared_ptr<CSelOverlayLyr> MakeRouteSelectionLayer(uiHost& host);
std::shared_ptr<CSelOverlayLyr> MakeNoticeSelectionLayer(uiHost& host);

}  // namespace Tavrik
