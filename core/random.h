// The program's one Mersenne Twister (MT19937 of Matsumoto and Nishimura, reference seeding,
// tempering and regeneration). Not locked: it is used on the UI thread during start-up only.
#pragma once

#include <cstdint>

namespace Tavrik {

// Seeds the generator and sets its index to 0.
void MtSeed(std::uint32_t seed) noexcept;

// The next tempered output; regenerates the state first when the index is 0.
std::uint32_t MtNext() noexcept;

// Regenerates the 624 state words.
void MtTwist() noexcept;

}  // namespace Tavrik
