// The begin-edit dialog (layout 129, "开始编辑"): the user name and password that lock the
// workspace for editing. It closes only once editing has begun; every failure is shown and the
// fields stay as typed.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgBeginEdit : public DialogBase {
public:
    enum ControlId : int { kUserEdit = 1000, kPasswordEdit = 1001 };

    explicit CDlgBeginEdit(QWidget* parent = nullptr);

    std::u16string userText;
    std::u16string passwordText;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    void OnOK() override;
};

}  // namespace Tavrik
