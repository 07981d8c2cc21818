// Workspace files of the data folder that turned out damaged when they were read, or that went
// with the data folder itself while the program ran. Left alone, a damaged store reads as empty
// and takes no edit, a damaged cell is drawn in part or not at all, and the file list goes on
// saying they are there, so the workspace's good copy is never fetched again. Each is treated as
// a damaged cells.cat is: set aside under a name that says so (never deleted: it may still hold
// unsynchronised work someone can recover), the user told, and the workspace's copy fetched.
#pragma once

#include <string>
#include <vector>

struct DamagedFile {
    std::string name;    // the workspace file, as listed
    std::string keptAs;  // the damaged copy's new name in the data folder; empty when it was gone
    bool fetchedAgain = false;    // the workspace's copy is wanted (not for a file only added here)
    bool changesLost = false;     // it held changes not synchronised yet
    // For a catalogue that held this copy's chart changes: the chart files imported and removed
    // here, which go back into the workspace's copy when it has come, to wait for the next
    // synchronisation (ChartChangesWaiting).
    std::vector<std::string> chartsImported{};
    std::vector<std::string> chartsRemoved{};
};

// What the user is told of one event: files set aside, or the data folder made again or found
// impossible to make again.
struct LocalDamage {
    // The data folder, when it had been removed while the program ran.
    std::string removedFolder;
    // Why that folder could not be made again, for the user; empty when it was.
    std::string folderFault;
    std::vector<DamagedFile> files;
};

// The message for the user (UTF-8).
std::string LocalDamageMessage(const LocalDamage& damage);
