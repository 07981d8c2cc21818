// Scale denominators checked against the range of the stored int32.
#include "overlays/scale_denominator.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The upper bound for a view's scale; larger results are held at this value.
constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::int32_t> ParseScaleDenominator(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    // from_chars would take a minus sign, so the first character must be a digit; blank text ends
    // here too.
    if (begin == end || text[begin] < '0' || text[begin] > '9') return std::nullopt;
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    // "12a" and "2.5" stop short of the trimmed end, and 2147483648 sets error.
    if (error != std::errc() || stop != text.data() + end || value < 0) return std::nullopt;
    return value;
}

std::int32_t ScaleDenominatorOfView(double scale)
{
    // A scale of 0.7 gives 1, as 0 would mean no minimum scale.
    if (!(scale >= 1)) return 1;  // also NaN
    const double rounded = std::round(scale);
    // Compared as double before the cast, since converting a double beyond int32 is undefined.
    return rounded >= static_cast<double>(kLargest) ? kLargest : static_cast<std::int32_t>(rounded);
}
