// The single-instance lock over flock(2).
#include "platform/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace Tavrik {
namespace {

// flock has no timed wait: a held lock is polled at this period until the wait is over.
constexpr int kPollMs = 10;

}  // namespace

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::TryAcquire(const std::string& path, int waitMs)
{
    // A lock already held answers true without a look at path, so another path needs a Release
    // first.
    if (fd_ >= 0) {
        return true;
    }
    // An flock belongs to the open file, so a copy of the descriptor inherited by a started
    // program would keep the lock after this one exits; O_CLOEXEC prevents that. O_NOFOLLOW
    // refuses a symbolic link at path.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Checked after the try, so a waitMs of 0 still makes one.
        if (now >= deadline) {
            break;
        }
        // The last sleep is cut to the time left: with waitMs 25 the tries come at about 0, 10, 20
        // and 25 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(kPollMs),
                                                                                   deadline - now));
    }
    ::close(fd);
    return false;
}

bool SingleInstanceLock::Acquire(const std::string& path, int attempts, int waitMs)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (TryAcquire(path, waitMs)) {
            return true;
        }
    }
    return false;
}

void SingleInstanceLock::Release() noexcept
{
    if (fd_ < 0) {
        return;
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    // Makes a second Release, such as the destructor's, do nothing.
    fd_ = -1;
}

std::string DefaultSingleInstanceLockPath()
{
    return "/tmp/CAC896D1-C3CD-4721-85FA-421FCDA5F552-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace Tavrik
