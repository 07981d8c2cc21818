// Edit guards; see edit_guard.h.
#include "editing/edit_guard.h"

#include "cloud/workspace_session.h"

// Picks the refusal message for a workspace command; edit mode is tested first, so its message
// wins.
const char* EditGuardRefusal(const WorkspaceSession& session, bool needCurrentList) noexcept
{
    if (!session.editMode) return kNotInEditMode;
    if (needCurrentList && session.refreshPending) return kFileListNotCurrent;
    return nullptr;
}
