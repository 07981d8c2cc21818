// The start-up side of the self-update: an update that restarts the program leaves the process
// id of the instance it replaces in the hand-off file; the new instance ends that process and
// removes the update's left-overs.
#pragma once

#include <string>

namespace Tavrik {

// The leading decimal number (after optional white space and a sign) of the first 256 bytes of
// the hand-off file in `executableFolder`, or 0 when the file is missing, unreadable, has no
// digits or the number is no int. The file is deleted in every case where it existed.
int ReadUpdaterPid(const std::string& executableFolder);

// Whether `pid` is a process that runs this program's executable, or the update's backup copy of
// it, in `executableFolder`. Never true for pids below 2: kill(2) reads 0, -1 and negative ids as
// process groups or every process.
bool IsProgramProcess(int pid, const std::string& executableFolder);

// Ends the process of the hand-off id when it is this program: SIGTERM, then SIGKILL when it
// still runs after `waitMs`. Any other id is left alone. In both cases the call returns after at
// most `waitMs`, and deletes the left-over OldQuendral beside the executable. True when the
// process was signalled.
bool EndUpdaterProcess(int pid, const std::string& executableFolder, int waitMs);

}  // namespace Tavrik
