// The duplicate-name question of the route import (layout 113, "重复处置"): overwrite the route
// of that name, skip the imported one, or stop the import; "全部应用" gives the same answer to
// every later duplicate of the import without asking again.
#pragma once

#include <string>

#include "overlays/route_gpx_import.h"
#include "platform/widgets/dialog_base.h"

namespace Tavrik {

// The answer carried from question to question and from file to file within one import.
struct DuplicateAnswers {
    DuplicateAction choice = DuplicateAction::kOverwrite;
    bool applyToAll = false;
};

class CDlgImpOption : public DialogBase {
public:
    enum ControlId : int { kStop = IDOK, kOverwrite = 1065, kSkip = 1093, kApplyToAll = 1084, kQuestion = 1091 };

    CDlgImpOption(QWidget* parent, DuplicateAnswers& answers);

    std::string question;
    // The choice of this dialog: skip until a button says otherwise.
    DuplicateAction choice = DuplicateAction::kSkip;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    // Esc and the close box keep the choice as it stands.
    void OnCancel() override;

private:
    void Choose(DuplicateAction action);

    DuplicateAnswers& answers_;
    bool applyToAll_ = false;
};

// The import's question for one duplicate name: none while "全部应用" stands (skip when the last
// answer was skip, else overwrite), otherwise a dialog made for the file.
DuplicateAction AskDuplicate(CDlgImpOption& dialog, DuplicateAnswers& answers, const std::string& name);

}  // namespace Tavrik
