// The hash step shared by S-52 instructions and by whole presentation rules.
//
// One step folds the FNV-1a 64 hash of a value's bytes (little-endian for numbers, the bytes of
// a string without terminator) into a running seed with the golden-ratio mix. The rule interning
// of the cell reader and the instruction-list interning of the portrayal rely on equal
// instructions folding equal values in the same order, so the byte widths here are part of the
// contract: changing one changes every stored hash.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tavrik {

void HashCombine(std::uint64_t& seed, std::uint8_t value) noexcept;
void HashCombineInt16(std::uint64_t& seed, std::int16_t value) noexcept;
void HashCombineInt32(std::uint64_t& seed, std::int32_t value) noexcept;
// -0.0 folds like +0.0, so values that compare equal hash equal.
void HashCombineFloat(std::uint64_t& seed, float value) noexcept;
void HashCombineString(std::uint64_t& seed, std::string_view value) noexcept;

}  // namespace Tavrik
