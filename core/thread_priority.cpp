#include "core/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Tavrik {
namespace {

// Ten steps of niceness weigh a thread about a tenth of one of normal priority in the scheduler.
constexpr int kNicenessSteps = 10;
constexpr int kLowestPriority = 19;

}  // namespace

void LowerThreadPriority() noexcept {
    // Niceness belongs to the thread here, and the threads it creates inherit it.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, thread);
    if (niceness == -1 && errno != 0) {
        return;
    }
    (void)setpriority(PRIO_PROCESS, thread, std::min(niceness + kNicenessSteps, kLowestPriority));
}

}  // namespace Tavrik
