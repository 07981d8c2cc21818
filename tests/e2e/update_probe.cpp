// A small program in the place of the editor for the update script's test. Started with
// "stay MS" it is the running instance that the update replaces and stays MS milliseconds;
// started without arguments (as the script starts the executable) it finishes the update
// hand-off as the editor's start does and appends "started" to probe.log beside itself.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/shell/update_handoff.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "stay") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    const int pid = Tavrik::ReadUpdaterPid(folder);
    const bool ended = pid != 0 && Tavrik::EndUpdaterProcess(pid, folder, 1000);
    std::ofstream(folder + "probe.log", std::ios::app) << "started " << getpid() << (ended ? " ended" : "") << "\n";
    return 0;
}
