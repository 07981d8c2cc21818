// The locate-and-scale dialog (layout 112, "坐标定位与比例尺"): "定位" centres the chart on a typed
// longitude and latitude and marks it with a pin; "设置比例尺" sets the typed display scale, then
// centres on the position. Positions take every form the position parser reads (degrees and
// decimal minutes with a hemisphere letter, degrees minutes seconds, decimal degrees). A modeless
// tool window opened by a double tap on the scale and position read-out; hiding it takes the pin
// away, and the next show puts a new pin at the world origin until the next locate.
#pragma once

#include <memory>
#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CLocationLyr;

class CDlgScaleAndPos : public DialogBase {
public:
    enum ControlId : int {
        kCloseButton = 1065,
        kLongitudeEdit = 1068,
        kScaleEdit = 1083,
        kLocateButton = 1085,
        kSetScaleButton = 1086,
        kLatitudeEdit = 1087,
    };

    explicit CDlgScaleAndPos(QWidget* parent = nullptr);
    ~CDlgScaleAndPos() override;

    // Puts the pin at the end of the chart's render layers unless it is there.
    void AttachLayer();
    // Takes the pin out of the render layers and releases it.
    void DetachLayer();

    std::u16string longitudeText;
    std::u16string latitudeText;
    unsigned scale = 0;
    // The pin while it is in the render layers; empty otherwise.
    std::shared_ptr<CLocationLyr> layer;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnShowWindow(bool show) override;

private:
    void OnLocate();
    void OnSetScale();
    // The typed position in world metres; false, after telling the user and focusing the edit at
    // fault, when a text does not parse.
    bool ParsedPosition(double& x, double& y);
};

}  // namespace Tavrik
