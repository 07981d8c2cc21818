// Workspace files of the data folder that cannot be read and that nothing the program does would
// mend: one the system refuses to read for a lasting reason (no read permission, a disk read
// error), and one whose damaged bytes are the workspace's own copy (another editor committed it
// so), which fetching again would only bring back. Each is left as it is, not drawn or loaded,
// and the user is told once, by name, what to do.
#pragma once

#include <string>
#include <vector>

struct UnreadableFile {
    std::string name;     // the workspace file, as listed
    int systemError = 0;  // the errno of the refusal; 0 when none is known
    bool workspaceCopy = false;  // the file is the workspace's copy, and that copy is damaged
};

// The message for the user (UTF-8), one line per file.
std::string UnreadableFilesMessage(const std::vector<UnreadableFile>& files);
