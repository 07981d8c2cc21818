// Minimum display scales as the user enters them: a denominator N of 1:N, kept as int32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The stored value that means "no minimum scale".
inline constexpr std::int32_t kNoMinimumScale = 0;

// The text as a denominator: a whole decimal number from 1 to 2147483647 (blanks around it
// allowed), or 0 for no minimum scale. Anything else (signs, fractions, letters, numbers that
// do not fit) gives nothing, so the caller refuses it instead of storing a wrapped value.
std::optional<std::int32_t> ParseScaleDenominator(const std::string& text);

// A view's scale (1000 / pixel size in mm / pixels per metre) as a denominator: rounded half
// away from zero and held within 1 to 2147483647.
std::int32_t ScaleDenominatorOfView(double scale);
