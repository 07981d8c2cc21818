/*
 * Runs the registration job inside UpdateAndRedrawAll and takes its message as the result: an
 * empty one means success, and any other text is shown before false is returned.
 */
#include "app/dialogs/auxiliary_chart_registration.h"

#include "auxdata/auxiliary_chart_registry.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/update_and_redraw.h"

bool RegisterAuxiliaryChart(const std::string& name, QWidget* parent)
{
    std::string message;
    Tavrik::UpdateAndRedrawAll(
        [&message, &name] { message = Tavrik::RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), name); });
    if (message.empty()) return true;
    Tavrik::ShowError(parent, message);
    return false;
}
