// The layer-name dialog ("合并辅助图层", also used for renaming): one name, not checked here.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgLayer : public DialogBase {
public:
    enum ControlId : int { kNameEdit = 1068 };

    // `initialName` in UTF-8; the caller reads `name` after IDOK.
    explicit CDlgLayer(const std::string& initialName, QWidget* parent = nullptr);

    std::string name;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
};

}  // namespace Tavrik
