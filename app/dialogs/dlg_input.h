// The thinning input dialog ("抽稀距离设置"): the cell size in metres and the two display-scale
// denominators of the thinned layer, range-checked on OK.
#pragma once

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgInput : public DialogBase {
public:
    enum ControlId : int { kDistanceEdit = 1068, kFirstScaleEdit = 1069, kSecondScaleEdit = 1070 };

    explicit CDlgInput(QWidget* parent = nullptr);

    int distance = 50;
    int firstScale = 0;
    int secondScale = 0;

protected:
    void DoDataExchange(DataExchange& exchange) override;
};

}  // namespace Tavrik
