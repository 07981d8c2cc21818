/*
 * Spawns a program as the leader of a new session and returns its id without waiting for it. The
 * argument list, attributes and file actions are built first, and the spawn is tried only when
 * each of those steps succeeded.
 */
#include "platform/detached_process.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace Tavrik {

pid_t StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder)
{
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must be complete here and stay unchanged until the spawn
    // returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    bool prepared = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0 &&
                    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
    // Stops at the first stream that cannot be set up.
    for (int stream = 0; prepared && stream < 3; ++stream)
        prepared = posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
    pid_t child = -1;
    // No PATH search is made for program.
    if (!prepared || posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

}  // namespace Tavrik
