#include "core/steady_clock.h"

#include <gtest/gtest.h>

namespace Tavrik {
namespace {

TEST(SteadyClock, NeverRunsBackwards)
{
    const std::int64_t a = SteadyNowNs();
    const std::int64_t b = SteadyNowNs();
    EXPECT_LE(a, b);
}

TEST(ElapsedMs, TruncatesTowardZero)
{
    // 1.999999 ms ago is 1 ms (2 only if the call itself took a millisecond).
    const std::int64_t past = ElapsedMs(SteadyNowNs() - 1999999);
    EXPECT_GE(past, 1);
    EXPECT_LE(past, 2);
    // A point 10 s ahead is -9999.99... ms away: truncation gives -9999, not -10000.
    const std::int64_t ahead = ElapsedMs(SteadyNowNs() + 10000000000LL);
    EXPECT_GT(ahead, -10000);
    EXPECT_LE(ahead, -9990);
}

}  // namespace
}  // namespace Tavrik
