// The group dialog (layout 114, "设置分组"): the name of the group the selected corrections go
// into; an empty name makes them ungrouped. Runs modally.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgSetGroup : public DialogBase {
public:
    enum ControlId : int { kGroupEdit = 1068 };

    explicit CDlgSetGroup(QWidget* parent = nullptr);

    std::string groupName;  // UTF-8

protected:
    void DoDataExchange(DataExchange& exchange) override;
};

}  // namespace Tavrik
