#include "tools/standin_server/converter_process.h"

#include "core/path.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace Tavrik::Standin {

namespace {

using Clock = std::chrono::steady_clock;

// What the converter says is a reason of a line or two; more is not read.
constexpr std::size_t kMaxOutputBytes = 4096;
// How often the end of a converter that has closed its output is looked for.
constexpr auto kEndPoll = std::chrono::milliseconds(5);

struct Ending {
    bool timedOut = false;
    int status = 0;  // waitpid's
    std::string output;
};

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

// Reads the converter's output until it closes it, then waits for its end; kills it at the
// deadline.
Ending Await(pid_t pid, int output, Clock::time_point deadline) {
    Ending ending;
    int status = 0;
    for (bool open = true;;) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            ending.timedOut = true;
            break;
        }
        if (!open) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ending.status = status;
                return ending;
            }
            std::this_thread::sleep_for(kEndPoll);
            continue;
        }
        pollfd waiting{output, POLLIN, 0};
        if (poll(&waiting, 1, MillisecondsUntil(deadline)) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(output, buffer, sizeof(buffer));
        if (n > 0) {
            const std::size_t room = kMaxOutputBytes - std::min(kMaxOutputBytes, ending.output.size());
            ending.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            open = false;
        }
    }
    waitpid(pid, &status, 0);
    ending.status = status;
    return ending;
}

// Starts the converter with its output on a pipe whose reading end is `output`; its input is
// empty and it inherits no other descriptor of this server (its sockets above all). The converter
// is killed when the thread that started it ends (process_limits.h): this thread waits for it.
bool Start(const DrawingConversion& conversion, const ConverterLimits& limits, pid_t& pid, int& output) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> arguments = {GetModuleDirectoryUtf8("") + kConverterProgram};
    const std::vector<std::string> rest = ConverterArguments(conversion, limits);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    bool started = false;
    if (posix_spawn_file_actions_init(&actions) == 0) {
        // Started without its input, its output on the pipe and the server's sockets closed, or not at all.
        started = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO) == 0 &&
                  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
                  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    close(pipeEnds[1]);
    if (!started) {
        close(pipeEnds[0]);
        return false;
    }
    output = pipeEnds[0];
    return true;
}

// The reason of a conversion that did not convert.
std::string Refusal(const Ending& ending, const ConverterLimits& limits) {
    const int status = ending.status;
    if (ending.timedOut)
        return "图纸转换超时：" + std::to_string(limits.wallSeconds) + "秒内未完成，整幅图纸未转换";
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return "图纸转换超时：处理器时间超过" + std::to_string(limits.cpuSeconds) + "秒，整幅图纸未转换";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kConverterOutOfMemory)
        return "图纸过大：转换所需内存超过" + std::to_string(limits.addressSpaceMb) + " MB，整幅图纸未转换";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        return "图纸过大：转换后的数据集超过" + std::to_string(limits.storeMb) + " MB，整幅图纸未转换";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kConverterRefused && !ending.output.empty()) return ending.output;
    return "图纸转换失败：转换程序意外结束，整幅图纸未转换";
}

}  // namespace

bool RunConverter(const DrawingConversion& conversion, const ConverterLimits& limits, std::string& error) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    pid_t pid = -1;
    int output = -1;
    if (!Start(conversion, limits, pid, output)) {
        error = "转换服务无法启动转换程序";
        return false;
    }
    const Ending ending = Await(pid, output, deadline);
    close(output);
    if (!ending.timedOut && WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == kConverterConverted) return true;
    error = Refusal(ending, limits);
    return false;
}

}  // namespace Tavrik::Standin
