// Where a program installed in a folder its user cannot write keeps its files: the user's data
// folder of the XDG base directory convention, $XDG_DATA_HOME, else ~/.local/share.
#pragma once

#include <string>

namespace Tavrik {

// The user's data folder with a trailing separator, made (mode 0700, as the convention asks)
// when it is missing; empty when there is neither an absolute $XDG_DATA_HOME nor a $HOME, or the
// folder cannot be made. A relative $XDG_DATA_HOME is ignored, as the convention says.
std::string UserDataFolder();

// Where the application folder of a program is kept.
struct ApplicationRoot {
    // The folder that holds the application folder, with a trailing separator; empty when there
    // is none, or when `unwritable` is set.
    std::string folder;
    // The application folder, when it is there but this user cannot write it or what it holds
    // directly (the settings, the data folder). It holds the user's settings and unsynchronised
    // work: the program says so and does not start elsewhere in its place.
    std::string unwritable;
};

// The folder that holds the application folder `folderName` of a program in `programFolder`:
// the program's own folder when the application folder is there, or can be made there; else
// the user's data folder, under the same rule.
ApplicationRoot ApplicationRootFolder(const std::string& programFolder, const std::string& folderName);

}  // namespace Tavrik
