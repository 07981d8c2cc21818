// The number texts of the dialogs' data exchange: parsing and formatting independent of the
// process's locale (Qt sets the user's locale, whose decimal separator may be a comma), and the
// framework's messages for a text that is no number of the wanted kind or lies out of range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavrik {

// A decimal integer with an optional sign and surrounding blanks; nothing else may follow.
// Empty when the text is not such a number or does not fit the type.
std::optional<int> ParseIntText(std::string_view text);
// As above without a sign: a leading '-' is refused rather than wrapped around.
std::optional<unsigned> ParseUnsignedText(std::string_view text);
// A finite decimal number (with optional exponent) that fits the type.
std::optional<double> ParseDoubleText(std::string_view text);
std::optional<float> ParseFloatText(std::string_view text);

// The shortest "%g" form with the given significant digits: 0.85f shows as "0.85".
std::string FormatNumberText(double value, int significantDigits);
inline constexpr int kFloatDigits = 6;
inline constexpr int kDoubleDigits = 15;

// The framework's messages.
inline constexpr const char* kNotIntegerMessage = "请输入一个整数。";
inline constexpr const char* kNotUnsignedMessage = "请输入一个正整数。";
inline constexpr const char* kNotNumberMessage = "请输入一个数字。";
// "请输入一个介于 min 和 max 之间的整数。" and the same for numbers.
std::string IntegerRangeMessage(std::string_view min, std::string_view max);
std::string NumberRangeMessage(std::string_view min, std::string_view max);

}  // namespace Tavrik
