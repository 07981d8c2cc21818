// The measuring dialog (layout 178, "距离量算"): while it is shown the chart window measures, each
// tap adding a point, and the dialog shows the total length. "清除" starts a new measurement;
// "开启捕捉" lets the cursor snap to chart vertices. A modeless tool window: the chart module
// creates it once and shows it again; closing it ends the measurement and takes its layer out.
#pragma once

#include <memory>
#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CMeasureLyr;

class CDlgMeasure : public DialogBase {
public:
    enum ControlId : int {
        kClearButton = 1065,
        kSnapCheck = 1084,
        kLengthText = 1092,
    };

    explicit CDlgMeasure(QWidget* parent = nullptr);

    // Ends the measurement: the layer leaves the paint overlays, the points are dropped and the
    // snapping index is emptied, so chart vertices are indexed again on demand.
    void Reset();
    // Puts the measuring layer at the end of the paint overlays unless it is there.
    void AttachLayer();
    // The chart window's total after a tap.
    void ShowLength(const std::string& text);

    std::u16string lengthText;
    int snap = 0;
    // The layer while it is in the paint overlays; empty otherwise.
    std::shared_ptr<CMeasureLyr> layer;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnShowWindow(bool show) override;

private:
    void OnClear();
    void OnSnap();
};

// Where a chart tool window stands when shown: its lower right corner 5 mm from the right and
// 21 mm from the bottom of the main window's client area.
void MoveToolWindowToCorner(QWidget& dialog);

}  // namespace Tavrik

namespace Tavrik {

// Ends a measurement and hides the measuring dialog, when it exists; the overlay modules call it
// before a tool that adds or edits geometry.
void CloseMeasureDialog();

}  // namespace Tavrik
