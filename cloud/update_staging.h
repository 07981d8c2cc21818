// The self-update's files on disk: the downloaded executable waiting in the update folder with a
// record of the manifest version it was downloaded for, and the shell script that replaces the
// program's executable with it once the running instance has ended.
//
// Only a staged executable whose record names the wanted version is ever installed without a
// new download, so an executable left from an older offer is never installed by mistake.
#pragma once

#include <string>

namespace Tavrik {

// Names inside the update folder.
inline constexpr char kStagedUpdateFileName[] = "Vostrafel";
inline constexpr char kStagedVersionFileName[] = "Vostrafel.version";

// Writes the executable and then its version record into `updateFolder` (ending in a separator,
// created when missing), each as a temporary file renamed into place; an earlier staged file is
// replaced. False, with nothing staged, when any step fails.
bool StageUpdate(const std::string& updateFolder, const std::string& executable, const std::string& version);

// A staged executable is there and its record names `version`.
bool StagedUpdateMatches(const std::string& updateFolder, const std::string& version);

// Removes the staged executable and its record.
void RemoveStagedUpdate(const std::string& updateFolder);

// What the update script works on. The script is also the hand-off file of the program's start.
struct UpdateScriptPlan {
    std::string script;          // the script's own path
    std::string handOffFile;     // where the program's start looks for an instance to end
    std::string executable;      // the program's executable
    std::string backup;          // the executable's copy while it is replaced
    std::string updateFolder;    // where the staged executable waits (ending in a separator)
    std::string workingFolder;   // the folder the new instance starts in
    long oldProcess = 0;         // the instance the update replaces
    // How long the script waits for that instance to end, in tenths of a second: the program's
    // shutdown waits for its background tasks, which end within a second or two once cancelled.
    int waitTenths = 600;
};

// The script: wait for the old instance to end (a bounded wait, after which the script leaves
// the old instance's id in the hand-off file for the new instance to end), back the executable
// up, move the staged executable in (or restore the backup when there is none or the move
// fails), remove the staged files, start the executable, and delete itself.
std::string UpdateScriptText(const UpdateScriptPlan& plan);

// Writes the script text to `plan.script` (replacing an older one) as an executable file.
bool WriteUpdateScript(const UpdateScriptPlan& plan);

}  // namespace Tavrik
