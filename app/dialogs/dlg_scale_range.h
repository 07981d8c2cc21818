// The scale-range dialog (layout 108, "显示比例尺范围设置"): the display-scale range of the
// checked charts, or of the selected layers of an auxiliary chart. A modeless tool window: each
// owner creates it once, sets the two values before every show, and says in `onApply` what a
// valid OK changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

// The chart window's display scale denominator on the equator, rounded half away from zero.
std::uint32_t CurrentScaleDenominator();

class CDlgScaleRange : public DialogBase {
public:
    enum ControlId : int {
        kUseCurrentMin = 3,
        kUseCurrentMax = 4,
        kMinimumEdit = 1068,
        kMaximumEdit = 1069,
        kCurrentScaleText = 1070,
    };

    explicit CDlgScaleRange(QWidget* parent = nullptr);

    unsigned minimum = 0;
    unsigned maximum = 0;
    std::u16string currentScaleText;
    bool shown = false;
    // Applies a valid range; false keeps the dialog open.
    std::function<bool(unsigned minimum, unsigned maximum)> onApply;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnShowWindow(bool show) override;
};

}  // namespace Tavrik
