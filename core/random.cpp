// MT19937 with the constants of Matsumoto and Nishimura's reference implementation. The state
// starts as the reference generator does when it is used unseeded (seed 5489), so that outputs
// drawn before MtSeed are still the reference ones.
#include "core/random.h"

#include <array>

namespace Tavrik {
namespace {

constexpr int kStateWords = 624;
constexpr int kShiftWords = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFU;
constexpr std::uint32_t kUpperMask = 0x80000000U;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFU;
constexpr std::uint32_t kSeedMultiplier = 1812433253U;
constexpr std::uint32_t kDefaultSeed = 5489U;

struct Generator {
    Generator() noexcept { Seed(kDefaultSeed); }

    void Seed(std::uint32_t seed) noexcept
    {
        state[0] = seed;
        for (int i = 1; i < kStateWords; ++i)
            state[i] = kSeedMultiplier * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
        index = 0;
    }

    std::array<std::uint32_t, kStateWords> state{};
    int index = 0;
};

Generator& TheGenerator() noexcept
{
    static Generator generator;
    return generator;
}

}  // namespace

void MtSeed(std::uint32_t seed) noexcept { TheGenerator().Seed(seed); }

void MtTwist() noexcept
{
    auto& state = TheGenerator().state;
    for (int i = 0; i < kStateWords; ++i) {
        const std::uint32_t y = (state[i] & kUpperMask) | (state[(i + 1) % kStateWords] & kLowerMask);
        state[i] = state[(i + kShiftWords) % kStateWords] ^ (y >> 1) ^ ((y & 1U) != 0 ? kMatrixA : 0U);
    }
}

std::uint32_t MtNext() noexcept
{
    Generator& generator = TheGenerator();
    if (generator.index == 0) MtTwist();
    std::uint32_t y = generator.state[generator.index];
    generator.index = (generator.index + 1) % kStateWords;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680U;
    y ^= (y << 15) & 0xEFC60000U;
    y ^= y >> 18;
    return y;
}

}  // namespace Tavrik
