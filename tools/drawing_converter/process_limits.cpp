#include "tools/drawing_converter/process_limits.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace Tavrik::Standin {

namespace {

constexpr rlim_t kMiB = rlim_t{1} << 20;

// The address space the process maps now, in bytes; 0 when the system does not say.
rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) return 0;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

}  // namespace

bool LimitThisProcess(const ConverterLimits& limits) {
    const rlim_t mapped = MappedBytes();
    const rlim_t space = mapped + static_cast<rlim_t>(limits.addressSpaceMb) * kMiB;
    const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const rlim_t store = static_cast<rlim_t>(limits.storeMb) * kMiB;
    // A process inherits the signals its parent ignores: with SIGXFSZ ignored, a write past the
    // size would be one of the store's errors, not told as the limit it is.
    return mapped > 0 && std::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && Limit(RLIMIT_CORE, 0, 0) &&
           Limit(RLIMIT_CPU, cpu, cpu + 1) && Limit(RLIMIT_AS, space, space) && Limit(RLIMIT_FSIZE, store, store) &&
           prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}

bool StandinEnded() {
    pollfd output{STDOUT_FILENO, 0, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

}  // namespace Tavrik::Standin
