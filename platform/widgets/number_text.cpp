// Locale-free number texts: std::from_chars and std::to_chars never look at LC_NUMERIC.
#include "platform/widgets/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Tavrik {
namespace {

// Turns typed text into optional numbers, and numbers and range limits back into text. The parsers
// trim blanks, drop one leading plus and then require std::from_chars to consume all that is left,
// so "12 km" gives nothing rather than 12. Both integer types share ParseWhole, and floats are
// parsed as doubles first and then narrowed.
std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// from_chars takes a '-' but no '+'; the framework took both.
std::string_view WithoutPlus(std::string_view text)
{
    return !text.empty() && text.front() == '+' ? text.substr(1) : text;
}

template <class Integer>
std::optional<Integer> ParseWhole(std::string_view text)
{
    text = WithoutPlus(TrimBlanks(text));
    if (text.empty() || text.front() == '+') return std::nullopt;
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflow such as "2147483648" for a 32-bit int sets error, while trailing characters only
    // leave end short of the text, so both are tested.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> ParseIntText(std::string_view text) { return ParseWhole<int>(text); }

std::optional<unsigned> ParseUnsignedText(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    if (!trimmed.empty() && trimmed.front() == '-') return std::nullopt;
    return ParseWhole<unsigned>(trimmed);
}

std::optional<double> ParseDoubleText(std::string_view text)
{
    text = WithoutPlus(TrimBlanks(text));
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> ParseFloatText(std::string_view text)
{
    const std::optional<double> value = ParseDoubleText(text);
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined; "1e39" gives nothing, and fabs covers the negative side.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*value);
}

std::string FormatNumberText(double value, int significantDigits)
{
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    // to_chars writes no terminating null, so the string is built from the two pointers. With 6
    // digits 0.85f gives "0.85"; with 15 the float's rounding error would show as
    // "0.850000023841858".
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string IntegerRangeMessage(std::string_view min, std::string_view max)
{
    return "请输入一个介于 " + std::string(min) + " 和 " + std::string(max) + " 之间的整数。";
}

std::string NumberRangeMessage(std::string_view min, std::string_view max)
{
    return "请输入一个介于 " + std::string(min) + " 和 " + std::string(max) + " 之间的数字。";
}

}  // namespace Tavrik
