// The save step of the global tables with its report; see global_table_report.h.
#include "app/dialogs/global_table_report.h"

#include "cloud/workspace_session.h"
#include "editing/edit_guard.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/update_and_redraw.h"

namespace Tavrik {

GlobalTableSave SaveGlobalTableAndRedraw(QWidget* parent, const std::string& fileName,
                                         const std::vector<std::uint8_t>& bytes)
{
    WorkspaceSession& session = WorkspaceSession::Instance();
    GlobalTableSave result = GlobalTableSave::kRefused;
    UpdateAndRedrawAll([&] { result = SaveGlobalTable(session, fileName, bytes); });
    if (result == GlobalTableSave::kRefused) {
        // The session refuses outside edit mode and while a list refresh is pending; when neither
        // holds, its record could not be stored, which the user sees as an unsaved change too.
        const char* reason = EditGuardRefusal(session, true);
        ShowMessage(parent, reason != nullptr ? reason : kGlobalTableNotWritten);
    } else if (result == GlobalTableSave::kWriteFailed) {
        ShowMessage(parent, kGlobalTableNotWritten);
    }
    return result;
}

}  // namespace Tavrik
