// Signing in to edit the workspace: the checks of the begin-edit dialog, the lock request, the
// one forced attempt the user may confirm, and the message for each outcome.
#pragma once

#include <functional>
#include <string>

class WorkspaceSession;

namespace Tavrik {

struct SignInResult {
    bool editing = false;  // the lock is ours: the dialog closes
    std::string message;   // shown to the user when not empty; the dialog stays open
};

// Takes the edit lock for the user. When the workspace seems locked, `confirmForce` is asked
// with the question's text; on yes the lock is taken by force, once.
SignInResult SignIn(WorkspaceSession& session, const std::string& user, const std::string& password,
                    const std::function<bool(const std::string& question)>& confirmForce);

}  // namespace Tavrik
