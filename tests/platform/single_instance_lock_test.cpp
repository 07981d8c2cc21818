// The single-instance lock: one holder at a time, a bounded wait for the next, and the lock free
// again once released.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/single_instance_lock.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

TEST(SingleInstanceLock, SecondHolderWaitsItsAttemptsOutAndFirstKeepsTheLock)
{
    test::TempFolder folder;
    const std::string path = folder.File("instance.lock");
    SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(path, 1, 0));

    SingleInstanceLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Acquire(path, 11, 100));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Eleven attempts 100 ms apart have ten gaps, 1000 ms; the bound of 1050 expects a wait after
    // the last failed attempt too, 1100 ms in all.
    EXPECT_GE(waited, std::chrono::milliseconds(1050));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    // A holder that gave up can try again, and one attempt is enough once the lock is free.
    EXPECT_TRUE(second.Acquire(path, 1, 0));
}

TEST(SingleInstanceLock, ReleasedByItsDestructor)
{
    test::TempFolder folder;
    const std::string path = folder.File("instance.lock");
    {
        // No Release call: leaving this scope destroys the holder, and that alone must free the
        // lock for the next one.
        SingleInstanceLock held;
        ASSERT_TRUE(held.TryAcquire(path, 0));
    }
    SingleInstanceLock next;
    EXPECT_TRUE(next.TryAcquire(path, 0));
}

TEST(SingleInstanceLock, UnopenableFileIsNoLock)
{
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.Acquire("/nonexistent-folder/instance.lock", 2, 1));
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
}  // namespace Tavrik
