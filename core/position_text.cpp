// Position texts. The parser works on the 16-bit text because the degree sign and the marks come
// from the editors as UTF-16; numbers are read after conversion to the ANSI code page, in which
// the digits, point, signs and exponent letters are plain ASCII.
#include "core/position_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/code_page.h"
#include "core/text.h"

namespace Tavrik {
namespace {

constexpr double kMinutesPerDegree = 60.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr char16_t kDegreeSign = u'\u00B0';
constexpr char16_t kMinuteMark = u'\'';
constexpr char16_t kSecondMark = u'"';
// The degree sign in code page 936.
constexpr char kAnsiDegreeSign[] = "\xA1\xE3";

bool IsWhitespace(char16_t c) noexcept
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ';
}

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

std::u16string Trimmed(std::u16string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsWhitespace(text[first])) ++first;
    while (last > first && IsWhitespace(text[last - 1])) --last;
    return std::u16string(text.substr(first, last - first));
}

// The standard library's decimal reading of a piece (a prefix that is no number reads as 0).
double DecimalValue(std::u16string_view piece)
{
    const std::string bytes = WideToUtf8(std::u16string(piece), kCodePageAnsi);
    return std::strtod(bytes.c_str(), nullptr);
}

// Splits at every character that is not a digit, up to the first '.', which belongs to the last
// piece. Returns the pieces and the position of the last separator (npos when there is none).
std::vector<std::u16string_view> Tokenise(std::u16string_view text, std::size_t& lastSeparator)
{
    std::vector<std::u16string_view> pieces;
    lastSeparator = std::u16string_view::npos;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) continue;
        if (c == u'.') break;
        pieces.push_back(text.substr(pieceStart, i - pieceStart));
        lastSeparator = i;
        pieceStart = i + 1;
    }
    if (lastSeparator != std::u16string_view::npos && lastSeparator > 0 && lastSeparator + 1 < text.size())
        pieces.push_back(text.substr(lastSeparator + 1));
    return pieces;
}

double DegreesMinutesSeconds(const std::vector<std::u16string_view>& pieces)
{
    return (DecimalValue(pieces[2]) / kSecondsPerMinute + DecimalValue(pieces[1])) / kMinutesPerDegree +
           DecimalValue(pieces[0]);
}

// A text that must pass the number test after conversion and trimming; false when it does not.
bool CheckedNumber(std::u16string_view text, double& value)
{
    std::string bytes = WideToUtf8(std::u16string(text), kCodePageAnsi);
    TrimLeft(bytes, kWhitespace);
    TrimRight(bytes, kWhitespace);
    if (!IsNumber(bytes)) return false;
    value = std::strtod(bytes.c_str(), nullptr);
    return true;
}

// The digits, point and hemisphere part of the text without the marks of the DMS form.
bool ParseUnmarked(std::u16string_view text, double& value)
{
    std::size_t lastSeparator = 0;
    const auto pieces = Tokenise(text, lastSeparator);
    if (pieces.size() == 2) {
        double degrees = 0;
        double minutes = 0;
        if (!CheckedNumber(text.substr(0, lastSeparator), degrees) ||
            !CheckedNumber(text.substr(lastSeparator + 1), minutes))
            return false;
        value = degrees + minutes / kMinutesPerDegree;
        return true;
    }
    if (pieces.size() == 3) {
        value = DegreesMinutesSeconds(pieces);
        return true;
    }
    return CheckedNumber(text, value);
}

std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (; *text != '\0'; ++text) out.push_back(static_cast<char16_t>(*text));
    return out;
}

// Whole degrees of |x| and minutes "%06.3f"; minutes that round to 60 carry into the degrees.
std::string FormatDm(double x, char positive, char negative)
{
    if (!std::isfinite(x)) return {};
    const double magnitude = std::fabs(x);
    double degrees = std::trunc(magnitude);
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%06.3f", (magnitude - degrees) * kMinutesPerDegree);
    if (std::string_view(minutes) == "60.000") {
        degrees += 1;
        std::snprintf(minutes, sizeof minutes, "%06.3f", 0.0);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%s%s%c", degrees, kAnsiDegreeSign, minutes, x >= 0 ? positive : negative);
    return text;
}

}  // namespace

bool ParseLatLon(const std::u16string& input, double* value)
{
    if (value == nullptr) return false;
    *value = 0;
    std::u16string text = Trimmed(input);
    if (text.empty()) return false;

    bool negative = false;
    if (text.front() == u'-') {
        negative = true;
        text = Trimmed(std::u16string_view(text).substr(1));
        if (text.empty()) return false;
    }

    const char16_t last = text.back();
    const std::u16string_view withoutLast = std::u16string_view(text).substr(0, text.size() - 1);
    double result = 0;
    if (last == kSecondMark) {
        text = Trimmed(withoutLast);
        if (text.empty()) return false;
        std::size_t lastSeparator = 0;
        const auto pieces = Tokenise(text, lastSeparator);
        if (pieces.size() != 3) return false;
        result = DegreesMinutesSeconds(pieces);
    } else {
        if (!IsDigit(last)) {
            if (negative) return false;
            if (last == u'S' || last == u'W' || last == u's' || last == u'w')
                negative = true;
            else if (last != u'E' && last != u'N' && last != u'e' && last != u'n')
                return false;
            text = Trimmed(withoutLast);
            if (text.empty()) return false;
        }
        if (!ParseUnmarked(text, result)) return false;
    }
    *value = negative ? -result : result;
    return true;
}

std::u16string FormatDms(double x)
{
    if (!std::isfinite(x)) return {};
    // The parts of the magnitude; the sign is written in front, so the text parses back to x.
    const double magnitude = std::fabs(x);
    double degrees = std::floor(magnitude);
    const double minutesExact = (magnitude - degrees) * kMinutesPerDegree;
    double minutes = std::floor(minutesExact);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", (minutesExact - minutes) * kSecondsPerMinute);
    if (std::string_view(seconds) == "60.0") {
        std::snprintf(seconds, sizeof seconds, "%.1f", 0.0);
        minutes += 1;
    }
    if (minutes >= kMinutesPerDegree) {
        minutes = 0;
        degrees += 1;
    }
    const bool zero = degrees == 0 && minutes == 0 && std::string_view(seconds) == "0.0";
    char parts[2][48];
    std::snprintf(parts[0], sizeof parts[0], "%s%.0f", x < 0 && !zero ? "-" : "", degrees);
    std::snprintf(parts[1], sizeof parts[1], "%.0f", minutes);
    return Ascii(parts[0]) + kDegreeSign + Ascii(parts[1]) + kMinuteMark + Ascii(seconds) + kSecondMark;
}

bool IsLongitude(double degrees) { return std::fabs(degrees) <= 180.0; }

std::string FormatLonDm(double longitude) { return FormatDm(longitude, 'E', 'W'); }

std::string FormatLatDm(double latitude) { return FormatDm(latitude, 'N', 'S'); }

}  // namespace Tavrik
