#include "cloud/update_staging.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Tavrik {

namespace {

namespace fs = std::filesystem;

constexpr char kTemporarySuffix[] = ".part";

bool WriteReplacing(const std::string& path, const std::string& bytes, fs::perms permissions)
{
    const std::string temporary = path + kTemporarySuffix;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failed;
    fs::permissions(temporary, permissions, failed);
    if (!failed) fs::rename(temporary, path, failed);
    if (failed) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// The text as one single-quoted word of the shell.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

constexpr fs::perms kExecutablePermissions = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec;

}  // namespace

bool StageUpdate(const std::string& updateFolder, const std::string& executable, const std::string& version)
{
    std::error_code failed;
    fs::create_directories(updateFolder, failed);
    if (failed) return false;
    // The record goes first, so a failure below never leaves an older record beside a new file.
    fs::remove(updateFolder + kStagedVersionFileName, failed);
    if (failed) return false;
    if (!WriteReplacing(updateFolder + kStagedUpdateFileName, executable, kExecutablePermissions) ||
        !WriteReplacing(updateFolder + kStagedVersionFileName, version, fs::perms::owner_read | fs::perms::owner_write)) {
        RemoveStagedUpdate(updateFolder);
        return false;
    }
    return true;
}

bool StagedUpdateMatches(const std::string& updateFolder, const std::string& version)
{
    std::error_code failed;
    if (!fs::is_regular_file(updateFolder + kStagedUpdateFileName, failed)) return false;
    std::ifstream record(updateFolder + kStagedVersionFileName, std::ios::binary);
    if (!record) return false;
    const std::string recorded((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    return !version.empty() && recorded == version;
}

void RemoveStagedUpdate(const std::string& updateFolder)
{
    std::error_code ignored;
    fs::remove(updateFolder + kStagedUpdateFileName, ignored);
    fs::remove(updateFolder + kStagedVersionFileName, ignored);
}

std::string UpdateScriptText(const UpdateScriptPlan& plan)
{
    const std::string staged = plan.updateFolder + kStagedUpdateFileName;
    std::string text;
    text += "#!/bin/sh\n";
    text += "# Replaces the program with the downloaded update once the old instance has ended.\n";
    text += "script=" + Quoted(plan.script) + "\n";
    text += "handoff=" + Quoted(plan.handOffFile) + "\n";
    text += "exe=" + Quoted(plan.executable) + "\n";
    text += "backup=" + Quoted(plan.backup) + "\n";
    text += "update=" + Quoted(staged) + "\n";
    text += "record=" + Quoted(plan.updateFolder + kStagedVersionFileName) + "\n";
    text += "old=" + std::to_string(plan.oldProcess) + "\n";
    text += "cd " + Quoted(plan.workingFolder) + " 2>/dev/null\n";
    // The old instance runs while its id names a process of this executable. A signal test would
    // also count an instance that has ended but is not yet reaped by whoever started it, and an
    // unrelated process that took the id since, and wait for either in vain.
    text += "running() { [ /proc/\"$old\"/exe -ef \"$exe\" ]; }\n";
    text += "waited=0\n";
    text += "while running && [ \"$waited\" -lt " + std::to_string(plan.waitTenths) +
            " ]; do sleep 0.1; waited=$((waited + 1)); done\n";
    text += "ended=\n";
    // Still running: the new instance ends it. The id goes into a new file renamed over the
    // hand-off file (this script, when it is that one: the shell keeps reading the file it opened).
    text += "if running; then printf '%s\\n' \"$old\" > \"$handoff.pid\" && "
            "mv -f \"$handoff.pid\" \"$handoff\" && ended=1; fi\n";
    // The executable is replaced by a rename, so it is never half-written; a failed step keeps
    // (or brings back) the old one, which is started all the same. Nothing is copied where a
    // second name or a move will do: on a nearly full disk a copy of the program fails, and the
    // update with it.
    text += "if { ln -f \"$exe\" \"$backup\" 2>/dev/null || cp -p \"$exe\" \"$backup\"; } && [ -f \"$update\" ] && "
            "mv -f \"$update\" \"$exe.new\" && chmod 755 \"$exe.new\" && mv -f \"$exe.new\" \"$exe\"; then\n";
    text += "    rm -f \"$backup\"\n";
    text += "else\n";
    text += "    rm -f \"$exe.new\"\n";
    text += "    [ -x \"$exe\" ] || mv -f \"$backup\" \"$exe\"\n";
    text += "    rm -f \"$backup\"\n";
    text += "fi\n";
    text += "rm -f \"$update\" \"$record\"\n";
    text += "\"$exe\" </dev/null >/dev/null 2>&1 &\n";
    text += "[ -n \"$ended\" ] && [ \"$script\" = \"$handoff\" ] || rm -f \"$script\"\n";
    return text;
}

bool WriteUpdateScript(const UpdateScriptPlan& plan)
{
    return WriteReplacing(plan.script, UpdateScriptText(plan), fs::perms::owner_all);
}

}  // namespace Tavrik
