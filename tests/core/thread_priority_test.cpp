// A thread that lowers its priority gives way to the others, and so do the threads it starts: the
// web map's mosaic made ahead scales in bands on threads of its own.
#include "core/thread_priority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace Tavrik {
namespace {

int NicenessOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(LowerThreadPriority, ConcernsTheThreadAndTheThreadsItStarts) {
    const int normal = NicenessOfThisThread();
    if (normal >= 19) {
        GTEST_SKIP() << "the test runs at the lowest priority already";
    }
    int lowered = normal;
    int started = normal;
    std::thread worker([&] {
        LowerThreadPriority();
        lowered = NicenessOfThisThread();
        std::thread([&] { started = NicenessOfThisThread(); }).join();
    });
    worker.join();
    EXPECT_GT(lowered, normal);
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(NicenessOfThisThread(), normal) << "the thread that started the worker keeps its priority";
}

}  // namespace
}  // namespace Tavrik
