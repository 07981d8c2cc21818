// Starts the stand-in server on a free loopback port for the duration of a test or benchmark and
// stops it again. Used by the net and s57 tests and by the HTTP benchmark. It is started with its
// test controls (the routes and headers that make it misbehave) unless a test asks otherwise.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace Tavrik::Testing {

class StandinProcess {
public:
    // How long the server may take to load its tables and report its port (under sanitizers).
    static constexpr int kStartTimeoutMs = 30000;

    static std::string Executable() {
#ifdef TAVRIK_BINARY_DIR
        return std::string(TAVRIK_BINARY_DIR) + "/tools/standin_server/tavrik_standin";
#else
        // Benchmarks live one folder below the build tree's root.
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        return (self.parent_path().parent_path() / "tools/standin_server/tavrik_standin").string();
#endif
    }

    enum class Controls { kTest, kNone };

    explicit StandinProcess(const std::vector<std::string>& extraArguments = {}, Controls controls = Controls::kTest) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> arguments = {Executable(), "--port", "0"};
        if (controls == Controls::kTest) arguments.push_back("--test-controls");
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!spawned) {
            pid_ = -1;
            close(out[0]);
            return;
        }
        port_ = ReadPort(out[0]);
        close(out[0]);
    }

    ~StandinProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Ends the server at once, as a crash would (SIGKILL), and waits for it.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    bool Started() const noexcept { return port_ != 0; }
    std::uint16_t Port() const noexcept { return port_; }
    // The server's process, for what the system tells of it (its processor time, say).
    pid_t Pid() const noexcept { return pid_; }
    // The most memory the server has held so far (its resident peak), in KiB; 0 when the system
    // does not say.
    std::uint64_t PeakResidentKib() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
        return 0;
    }
    // The bytes the server, and the children it has waited for, have read so far through the
    // system's read calls (its files above all); 0 when the system does not say.
    std::uint64_t BytesRead() const {
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        for (std::string line; std::getline(io, line);)
            if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
        return 0;
    }

private:
    static std::uint16_t ReadPort(int fd) {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, kStartTimeoutMs) <= 0) return 0;
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) return 0;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        if (line.rfind("port ", 0) != 0) return 0;
        const long port = std::strtol(line.c_str() + 5, nullptr, 10);
        return port > 0 && port <= 0xFFFF ? static_cast<std::uint16_t>(port) : 0;
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace Tavrik::Testing
