// Running the field's own tools from the overlay tests: a shell command with its output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace Tavrik::test {

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error together
};

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline bool HaveTool(const char* name) { return RunCommand(std::string("command -v ") + name).status == 0; }

}  // namespace Tavrik::test
