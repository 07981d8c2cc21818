// The warning that lets the user skip a failing item or stop ("错误"): "跳过" or "中断", with
// "不再提示" to apply the choice to the items that follow.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgWarning : public DialogBase {
public:
    enum ControlId : int { kSkip = 1, kAbort = 2, kMessage = 1072, kDontAsk = 1084 };
    enum Outcome : int { kNone = -1, kSkipped = 0, kAborted = 1 };

    explicit CDlgWarning(const std::string& message, QWidget* parent = nullptr);

    std::string message;
    bool dontAskAgain = false;
    int outcome = kNone;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    void OnCancel() override;

private:
    void Close(int chosen);
};

}  // namespace Tavrik
