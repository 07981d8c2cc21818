// The update hand-off: reading the id, checking whose process it is, ending it.
#include "app/shell/update_handoff.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/shell/program_files.h"

namespace Tavrik {
namespace {

// Only the start of the hand-off file can hold the id; an update script is never read further.
constexpr std::size_t kHandOffReadLimit = 256;
// How often the end of the signalled process is checked during the wait.
constexpr int kExitPollMs = 10;
// What the kernel appends to the link of an executable that was replaced or deleted while it ran,
// which is what an update does to the instance it ends.
constexpr char kDeletedSuffix[] = " (deleted)";

std::string ExecutableOf(const std::string& process)
{
    std::error_code failed;
    std::string target = std::filesystem::read_symlink("/proc/" + process + "/exe", failed).string();
    if (failed) {
        return {};
    }
    const std::string suffix = kDeletedSuffix;
    if (target.size() > suffix.size() && target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0) {
        target.resize(target.size() - suffix.size());
    }
    return target;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code failed;
    return !a.empty() && !b.empty() &&
           std::filesystem::weakly_canonical(a, failed) == std::filesystem::weakly_canonical(b, failed);
}

}  // namespace

int ReadUpdaterPid(const std::string& executableFolder)
{
    const std::string path = executableFolder + kHandOffFileName;
    std::error_code failed;
    if (!std::filesystem::exists(path, failed)) {
        return 0;
    }
    long value = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char bytes[kHandOffReadLimit + 1] = {};
        const std::size_t read = std::fread(bytes, 1, kHandOffReadLimit, file);
        std::fclose(file);
        bytes[read] = '\0';
        errno = 0;
        value = std::strtol(bytes, nullptr, 10);
        if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
            value = 0;
        }
    }
    std::filesystem::remove_all(path, failed);
    return static_cast<int>(value);
}

bool IsProgramProcess(int pid, const std::string& executableFolder)
{
    if (pid <= 1) {
        return false;
    }
    const std::string executable = ExecutableOf(std::to_string(pid));
    return SameFile(executable, ExecutableOf("self")) || SameFile(executable, executableFolder + kUpdateBackupFileName);
}

bool EndUpdaterProcess(int pid, const std::string& executableFolder, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const bool signalled = IsProgramProcess(pid, executableFolder) && ::kill(pid, SIGTERM) == 0;
    if (signalled) {
        // A process that has ended (a zombie included) has no executable link any more.
        while (std::chrono::steady_clock::now() < deadline && IsProgramProcess(pid, executableFolder)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kExitPollMs));
        }
        if (IsProgramProcess(pid, executableFolder)) {
            ::kill(pid, SIGKILL);
        }
    } else {
        std::this_thread::sleep_until(deadline);
    }
    std::error_code failed;
    std::filesystem::remove(executableFolder + kOldQuendralFileName, failed);
    return signalled;
}

}  // namespace Tavrik
