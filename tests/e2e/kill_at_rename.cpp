// Kills the process it is preloaded into (LD_PRELOAD) at one chosen rename, as a kill arriving
// exactly there would: the journeys use it to stop the program between two steps that a kill
// from outside could only hit by chance, such as a file renamed into place and the catalogue
// that follows it.
//
// TAVRIK_E2E_KILL_RENAMES names, blank-separated, the file names that renames must reach in
// turn (the last part of the new path); the process is killed with SIGKILL just after it has
// renamed a file to the last of them.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using RenameFunction = int (*)(const char*, const char*);

std::mutex planMutex;

// The names still to be reached, in turn.
std::vector<std::string>& Plan()
{
    static std::vector<std::string> plan = [] {
        std::vector<std::string> names;
        if (const char* text = std::getenv("TAVRIK_E2E_KILL_RENAMES")) {
            std::istringstream words(text);
            for (std::string name; words >> name;) names.push_back(name);
        }
        return names;
    }();
    return plan;
}

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// Moves the plan on when `to` is its next name; whether that was the last one.
bool ReachesLastRename(const char* to)
{
    const std::lock_guard lock(planMutex);
    std::vector<std::string>& plan = Plan();
    if (plan.empty() || plan.front() != FileName(to)) return false;
    plan.erase(plan.begin());
    return plan.empty();
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    static const auto next = reinterpret_cast<RenameFunction>(dlsym(RTLD_NEXT, "rename"));
    const int result = next(from, to);
    if (result == 0 && ReachesLastRename(to)) ::kill(getpid(), SIGKILL);
    return result;
}
