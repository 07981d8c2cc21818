// The name dialog of a route (layout 151): "添加航线" for a new route, "重命名航线" for an existing
// one. OK with a name of blanks only is refused with "请输入名称！"; an accepted name is kept as
// typed, blanks around it included.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgRoute : public DialogBase {
public:
    enum ControlId : int { kNameEdit = 1001 };

    // `kindWord` names what is named in the titles; empty gives "航线".
    explicit CDlgRoute(QWidget* parent = nullptr, std::string kindWord = {});

    std::string name;  // UTF-8
    std::string kindWord;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace Tavrik
