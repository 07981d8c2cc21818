// One combine step: FNV-1a 64 over the value's bytes, mixed into the seed.
#include "presentation/instruction_hash.h"

#include <cstring>

namespace Tavrik {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;
constexpr std::uint64_t kGoldenRatio = 0x9E3779B9ULL;

std::uint64_t Fnv1a(const unsigned char* bytes, std::size_t count) noexcept {
    std::uint64_t h = kFnvOffsetBasis;
    for (std::size_t i = 0; i < count; ++i) {
        h = (h ^ bytes[i]) * kFnvPrime;
    }
    return h;
}

void Mix(std::uint64_t& seed, std::uint64_t h) noexcept {
    seed ^= h + kGoldenRatio + (seed << 6) + (seed >> 2);
}

// Integers are folded in little-endian order whatever the host's order is.
template <typename Unsigned>
void CombineLittleEndian(std::uint64_t& seed, Unsigned value) noexcept {
    unsigned char bytes[sizeof(Unsigned)];
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    Mix(seed, Fnv1a(bytes, sizeof(Unsigned)));
}

}  // namespace

void HashCombine(std::uint64_t& seed, std::uint8_t value) noexcept {
    CombineLittleEndian(seed, value);
}

void HashCombineInt16(std::uint64_t& seed, std::int16_t value) noexcept {
    CombineLittleEndian(seed, static_cast<std::uint16_t>(value));
}

void HashCombineInt32(std::uint64_t& seed, std::int32_t value) noexcept {
    CombineLittleEndian(seed, static_cast<std::uint32_t>(value));
}

void HashCombineFloat(std::uint64_t& seed, float value) noexcept {
    if (value == 0.0f) {
        value = 0.0f;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    CombineLittleEndian(seed, bits);
}

void HashCombineString(std::uint64_t& seed, std::string_view value) noexcept {
    Mix(seed, Fnv1a(reinterpret_cast<const unsigned char*>(value.data()), value.size()));
}

}  // namespace Tavrik
