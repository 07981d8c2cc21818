#include "core/random.h"

#include <gtest/gtest.h>

#include <random>

namespace Tavrik {
namespace {

TEST(MersenneTwister, OutputsEqualTheReferenceGenerator)
{
    // Enough outputs to regenerate the state several times.
    constexpr int kOutputs = 624 * 4 + 7;
    for (const std::uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xFFFFFFFFu}) {
        MtSeed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < kOutputs; ++i) ASSERT_EQ(MtNext(), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(MersenneTwister, PublishedCheckValue)
{
    // The 10000th output of the default seed, as the C++ standard gives it.
    MtSeed(5489u);
    std::uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = MtNext();
    EXPECT_EQ(value, 4123659995u);
}

TEST(MersenneTwister, ReseedingRestartsTheSequence)
{
    MtSeed(42u);
    const std::uint32_t first = MtNext();
    MtNext();
    MtSeed(42u);
    EXPECT_EQ(MtNext(), first);
}

}  // namespace
}  // namespace Tavrik
