// The named callback registry.
#include "app/shell/file_callbacks.h"

namespace Tavrik {

// Keeps one pair of handlers per file name in a global map; registration fills the pair, and
// dispatch runs one side of it, chosen by the download flag.
std::map<std::string, std::pair<FileCallback, FileCallback>> g_fileCallbacks;

void RegisterFileCallbacks(const std::string& name, FileCallback onFalse, FileCallback onTrue)
{
    auto& entry = g_fileCallbacks[name];
    entry.first = std::move(onFalse);
    entry.second = std::move(onTrue);
}

void DispatchFileCallbacks(const std::set<std::string>& names, bool downloaded)
{
    for (const std::string& name : names) {
        const auto found = g_fileCallbacks.find(name);
        if (found == g_fileCallbacks.end()) {
            continue;
        }
        // Bound by reference: map insertions move no entry, so a handler may register other names
        // while it runs.
        const FileCallback& handler = downloaded ? found->second.second : found->second.first;
        if (handler) {
            handler();
        }
    }
}

}  // namespace Tavrik
