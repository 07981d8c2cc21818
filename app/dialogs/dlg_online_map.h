// The online-map dialog (layout 125, "在线地图"): road map, satellite map or none beneath the
// charts, applied at once on every click and stored as "OnlineMap". A modeless tool window: the
// chart module creates it once and shows it again; closing hides it.
#pragma once

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgOnlineMap : public DialogBase {
public:
    // The radio group starts at the first of the four kept but never shown choices.
    enum ControlId : int {
        kFirstRadio = 1110,
        kRoadMapRadio = 1093,
        kOffRadio = 1094,
        kSatelliteRadio = 1112,
    };
    // Indices in the radio group.
    enum Choice : int { kRoadMap = 4, kOff = 5, kSatellite = 6 };

    explicit CDlgOnlineMap(QWidget* parent = nullptr);

    int choice = -1;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    void OnShowWindow(bool show) override;

private:
    void OnMapChoice();
};

}  // namespace Tavrik
