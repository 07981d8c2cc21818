// The text checks of the value classes.
#include "overlays/gpx/values.h"

#include "overlays/gpx/report.h"

#include <cstddef>

namespace gpx {

namespace {

// Each Validate runs Node's own checks first and returns at once when they fail, so the text is
// scanned only on a node that passed them. A scan moves one index over the text and must end at
// its size, so a leftover character makes the value wrong. Checked reports the outcome and passes
// it back as the result.
bool IsXmlSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

void SkipSpace(const std::string& text, std::size_t& i) noexcept
{
    while (i < text.size() && IsXmlSpace(text[i])) ++i;
}

// White space, digits, white space; the digits' value saturates far above any bound checked.
bool ParseUnsigned(const std::string& text, std::uint64_t& value) noexcept
{
    // The cap is tested before multiplying, so the value stays below 10 * 2^40 and cannot wrap
    // round to a small number, however many digits follow.
    constexpr std::uint64_t kSaturation = std::uint64_t{1} << 40;
    std::size_t i = 0;
    value = 0;
    SkipSpace(text, i);
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value >= kSaturation ? kSaturation : value * 10 + static_cast<unsigned>(text[i] - '0');
    SkipSpace(text, i);
    return i == text.size();
}

// The common tail of every value check: report code 5 with the text when it is wrong.
bool Checked(Node& node, bool valid, Report* report)
{
    // A null report silences only the message; the result is the same.
    if (!valid && report != nullptr) report->Message(&node, kReportIncorrectValue, node.Value());
    return valid;
}

}  // namespace

bool Unsigned::Validate(Report* report)
{
    if (!Node::Validate(report)) return false;
    std::uint64_t value = 0;
    return Checked(*this, ParseUnsigned(Value(), value), report);
}

bool DGPSStation::Validate(Report* report)
{
    if (!Node::Validate(report)) return false;
    constexpr std::uint64_t kHighestStation = 1023;
    std::uint64_t value = 0;
    // "0007" reads as 7 and passes; "1024" fails the bound, and "-1" fails in the scan, which
    // takes no sign.
    return Checked(*this, ParseUnsigned(Value(), value) && value <= kHighestStation, report);
}

bool Fix::Validate(Report* report)
{
    if (!Node::Validate(report)) return false;
    const std::string& v = Value();
    return Checked(*this, v == "2d" || v == "3d" || v == "dgps" || v == "pps" || v == "none", report);
}

bool Decimal::Parse(const std::string& text, float& value) noexcept
{
    std::size_t i = 0;
    value = 0.0f;
    SkipSpace(text, i);
    bool negative = false;
    // The index steps past either sign, but only '-' sets the flag.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10.0f + static_cast<float>(text[i] - '0');
    // For "12.5" the value is 12 here, and the digit 5 adds 5 * 0.1.
    if (i < text.size() && text[i] == '.') {
        float f = 0.1f;
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            value += static_cast<float>(text[i] - '0') * f;
            f *= 0.1f;
        }
    }
    SkipSpace(text, i);
    // Negating last makes the sign cover the fraction too: "-1.5" is built as 1.5.
    if (negative) value = -value;
    return i == text.size();
}

bool Decimal::Validate(Report* report)
{
    if (!Node::Validate(report)) return false;
    float value = 0.0f;
    // InRange is virtual, so the subclass sets the bounds: 120 fails as a Latitude and passes as a
    // Longitude.
    return Checked(*this, Parse(Value(), value) && InRange(value), report);
}

}  // namespace gpx
