// Dialog 134 "跳过或替换海图": asked by the S-57 import for a cell the workspace already holds.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"
#include "s57/s57_folder_import.h"

class CDlgSkipOrReplace : public Tavrik::DialogBase {
public:
    enum ControlId : int { kStop = 3, kApplyToAll = 1008, kSkip = 1009, kReplace = 1010, kMessage = 1011 };

    explicit CDlgSkipOrReplace(const std::string& message, QWidget* parent = nullptr);

    // Stop until a button is pressed: closing the dialog any other way stops the import.
    Tavrik::SkipOrReplace choice = Tavrik::SkipOrReplace::Stop;
    int applyToAll = 0;  // "全部应用"

protected:
    void DoDataExchange(Tavrik::DataExchange& exchange) override;

private:
    void Choose(Tavrik::SkipOrReplace answer);
};
