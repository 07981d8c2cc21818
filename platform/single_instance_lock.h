// The lock that keeps one copy of the program running for a user: an exclusive flock(2) on a
// lock file, standing in for a named mutex. The kernel drops the lock when its holder exits, so
// a crashed instance never blocks the next start.
#pragma once

#include <string>

namespace Tavrik {

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    // Releases the lock when it is still held.
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // One attempt: takes the lock on `path` (creating the file), waiting at most `waitMs` for
    // a holder to let go. False when another holder keeps it or the file cannot be opened.
    bool TryAcquire(const std::string& path, int waitMs);
    // Up to `attempts` tries of `waitMs` each; false when all of them failed.
    bool Acquire(const std::string& path, int attempts, int waitMs);
    // Lets the lock go; nothing when it is not held.
    void Release() noexcept;
    bool IsHeld() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The program's lock file: one per user on this machine, named after the program's mutex.
std::string DefaultSingleInstanceLockPath();

}  // namespace Tavrik
