// The route list of the side panel (view 11): one row per route of g_routeRecords with its id,
// name and time of change, and the selection the routes module acts on.
#pragma once

#include "app/layers/window_state.h"
#include "app/panel/overlay_list.h"
#include "overlays/route_store.h"

namespace Tavrik {

class CRouteModel : public OverlayListModel<RouteRecord> {
public:
    explicit CRouteModel(COverlayList& list) : OverlayListModel(list, g_routeRecords, RouteSelectionSnapshot()) {}

private:
    void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) override;
};

class CRouteList : public COverlayList {
public:
    CRouteList()
    {
        auto made = std::make_unique<CRouteModel>(*this);
        model_ = made.get();
        Own(std::move(made));
    }

    CRouteModel& Model() noexcept { return *model_; }

private:
    CRouteModel* model_ = nullptr;  // owned by the list
};

}  // namespace Tavrik
