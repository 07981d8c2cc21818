// The minimum display scale dialog (layout 107, "最小显示比例尺设置"): a modeless tool window of
// the corrections module that sets the scale below which the selected corrections are hidden
// (0: always shown). The module creates it once and presets the value before every show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgScaleSetting : public DialogBase {
public:
    enum ControlId : int { kUseCurrentScale = 3, kScaleEdit = 1068, kHintText = 1069 };

    explicit CDlgScaleSetting(QWidget* parent = nullptr);

    std::int32_t minScale = 0;
    // Applies the value read on OK; false keeps the dialog open.
    std::function<bool(std::int32_t minScale)> onApply;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    void OnOK() override;

private:
    std::string scaleText_;
};

}  // namespace Tavrik
