// Numbers inside the strings of the symbol JSON form.
#include "presentation/json_numbers.h"

#include <vector>

#include "core/text.h"

namespace Tavrik {
namespace {

constexpr std::size_t kPointPieces = 2;

}  // namespace

std::int64_t ParseDecimalText(const std::string& text) noexcept
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps instead of overflowing; the caller keeps only the low bits.
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10U + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (negative) value = ~value + 1U;
    return static_cast<std::int64_t>(value);
}

bool ParsePointText(const std::string& text, std::int16_t& x, std::int16_t& y)
{
    std::vector<std::string> pieces;
    SplitString(text, ",", pieces);
    if (pieces.size() != kPointPieces) return false;
    x = ParseNumberText<std::int16_t>(pieces[0]);
    y = ParseNumberText<std::int16_t>(pieces[1]);
    return true;
}

std::string PointText(std::int16_t x, std::int16_t y)
{
    return std::to_string(x) + ',' + std::to_string(y);
}

}  // namespace Tavrik
