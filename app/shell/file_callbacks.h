// The named callback registry: turns the workspace session's reports of changed files into calls
// of the handlers registered for those file names (the chart window's reloads of the overlay
// stores). UI thread only; entries live until exit.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Tavrik {

using FileCallback = std::function<void()>;

// File name (compared byte-wise, case-sensitively) -> (handler on false, handler on true).
extern std::map<std::string, std::pair<FileCallback, FileCallback>> g_fileCallbacks;

// Stores the pair under the name, replacing a pair stored before.
void RegisterFileCallbacks(const std::string& name, FileCallback onFalse, FileCallback onTrue);
// For each name of the set that has a pair, in the set's order: its handler on true when
// `downloaded` is true, else its handler on false; empty handlers and unknown names are skipped.
// Registered with the workspace session as a file-set callback.
void DispatchFileCallbacks(const std::set<std::string>& names, bool downloaded);

}  // namespace Tavrik
