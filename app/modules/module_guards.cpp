/*
 * Answers whether a command may change the workspace, from two session flags: editMode must be set
 * and refreshPending clear.
 */
#include "app/modules/module_guards.h"

#include "app/layers/window_state.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

bool InEditModeOrTell()
{
    if (WorkspaceSession::Instance().editMode) return true;
    ShowMessage(ChartWindowWidget(), "当前不是编辑模式！");
    return false;
}

bool FileListCurrentOrTell()
{
    if (!WorkspaceSession::Instance().refreshPending) return true;
    ShowMessage(ChartWindowWidget(), "当前未获取最新文件列表，请稍等！");
    return false;
}

// The && stops at the first failure, so the user gets one message, never both.
bool EditGuardsPass() { return InEditModeOrTell() && FileListCurrentOrTell(); }

bool EditGuardsPassSilently()
{
    const WorkspaceSession& session = WorkspaceSession::Instance();
    return session.editMode && !session.refreshPending;
}

}  // namespace Tavrik
