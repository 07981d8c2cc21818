/*
 * Checks the conversion between coordinates in degrees and their text, in both directions. Tables
 * pin the accepted and refused input and the exact output. Two further tests send formatted text
 * back through the parser and allow just the rounding of the last printed digit. The
 * degrees-and-minutes texts are bytes in the ANSI code page, so they are widened before they are
 * parsed.
 */
#include "core/position_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/code_page.h"

namespace Tavrik {
namespace {

// In degrees; on the ground this is about a tenth of a millimetre.
constexpr double kTolerance = 1e-9;
// 38°33'57" and 118°36.35'.
constexpr double kLatitude = 38.0 + 33.0 / 60.0 + 57.0 / 3600.0;
constexpr double kLongitude = 118.0 + 36.35 / 60.0;

// Turns the parser's flag and output pointer into an optional. The start value 1234 is no
// coordinate, so a failed parse that left the output untouched would not pass the check for 0.
std::optional<double> Parse(const std::u16string& text)
{
    double value = 1234.0;
    const bool ok = ParseLatLon(text, &value);
    if (!ok) {
        EXPECT_EQ(value, 0.0) << "a failed parse leaves 0 when it fails before any number";
        return std::nullopt;
    }
    return value;
}

TEST(ParseLatLon, AcceptedForms)
{
    // The sign, from a minus or from S or W, applies to the whole sum: -38 33 57 is -(38 + 33/60 +
    // 57/3600) = -38.5658, not -38 + 0.5658 = -37.4342.
    const std::pair<std::u16string, double> cases[] = {
        {u"38\u00B033.950N", kLatitude},
        {u"118\u00B036.350E", kLongitude},
        {u"118\u00B036.350W", -kLongitude},
        {u"118\u00B036.350w", -kLongitude},
        {u"  38\u00B033.950 n ", kLatitude},
        {u"-12.5", -12.5},
        {u"- 12.5", -12.5},
        {u"12.5S", -12.5},
        {u"12.5", 12.5},
        {u"38\u00B033'57.0\"", kLatitude},
        {u"38 33 57", kLatitude},
        {u"-38\u00B033'57.0\"", -kLatitude},
        {u"-38 33 57", -kLatitude},
        {u"38\u00B033'57\"N", kLatitude},
        {u"38\u00B033'57\"S", -kLatitude},
        {u"38 33.95", kLatitude},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = Parse(text);
        ASSERT_TRUE(value.has_value()) << WideToUtf8(text, kCodePageUtf8);
        EXPECT_NEAR(*value, expected, kTolerance) << WideToUtf8(text, kCodePageUtf8);
    }
}

TEST(ParseLatLon, RefusedForms)
{
    const std::u16string cases[] = {
        u"",
        u"   ",
        u"-",
        u"-12.5S",            // a minus sign and a hemisphere letter together
        u"12.5X",
        u"38\u00B033'N",      // the degree text 38°33 is no number
        u"38\u00B033.950'N",  // the minute text keeps its apostrophe
        u"38\u00B0",
        u"38\u00B033\"",      // the second mark needs three pieces
        u"\"",
        u"N",
        u"1.2.3",
    };
    for (const std::u16string& text : cases) EXPECT_FALSE(Parse(text).has_value()) << WideToUtf8(text, kCodePageUtf8);
    EXPECT_FALSE(ParseLatLon(u"12", nullptr));
}

TEST(FormatDms, PinnedTexts)
{
    // Rounding must happen before the split into fields is final, or 10 degrees less 0.01" would
    // print as 9°59'60.0". The minus must also survive zero whole degrees, as in -0.5.
    const std::pair<double, std::u16string> cases[] = {
        {38.565833333, u"38\u00B033'57.0\""},
        {0.0, u"0\u00B00'0.0\""},
        {-12.5, u"-12\u00B030'0.0\""},
        {-0.5, u"-0\u00B030'0.0\""},
        {-1e-9, u"0\u00B00'0.0\""},           // rounds to zero: no sign
        {10.0 - 0.01 / 3600.0, u"10\u00B00'0.0\""},  // 59'59.99" carries twice
        {1.0 + 59.99 / 3600.0, u"1\u00B01'0.0\""},   // 59.99" carries into the minutes
        {180.0, u"180\u00B00'0.0\""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FormatDms(value), expected) << value << " gave " << WideToUtf8(FormatDms(value), kCodePageUtf8);
    EXPECT_TRUE(FormatDms(std::nan("")).empty());
}

TEST(FormatDms, TextParsesBackWithinATenthOfASecond)
{
    // One printed step is 0.1", so rounding moves a value by at most half of that, about 0.000014
    // degrees.
    constexpr double kTenthOfSecond = 0.1 / 3600.0;
    for (double value = -180.0; value <= 180.0; value += 7.123456789) {
        const auto parsed = Parse(FormatDms(value));
        ASSERT_TRUE(parsed.has_value()) << value;
        EXPECT_NEAR(*parsed, value, kTenthOfSecond / 2 + kTolerance) << value;
    }
}

TEST(FormatDegreesMinutes, PinnedAnsiTexts)
{
    // The literals are split after \xE3 because a hex escape takes every hex digit that follows,
    // and would swallow the minutes. The letter carries the sign, so -0.5 prints as 0 degrees 30
    // minutes W.
    EXPECT_EQ(FormatLonDm(118.60583333333334), "118\xA1\xE3" "36.350E");
    EXPECT_EQ(FormatLonDm(-0.5), "0\xA1\xE3" "30.000W");
    EXPECT_EQ(FormatLatDm(5.25), "5\xA1\xE3" "15.000N");
    EXPECT_EQ(FormatLatDm(-38.565833333333), "38\xA1\xE3" "33.950S");
    EXPECT_EQ(FormatLatDm(0.0), "0\xA1\xE3" "00.000N");
    EXPECT_EQ(FormatLonDm(119.0 - 1e-7), "119\xA1\xE3" "00.000E");  // 59.999994' carries into the degrees
    EXPECT_TRUE(FormatLonDm(INFINITY).empty());
}

TEST(FormatDegreesMinutes, ParsesBackThroughTheAnsiCodePage)
{
    // Minutes have three decimals, so the allowed error is half of 0.001', or 0.0005/60 degrees.
    for (const double value : {118.60583333333334, -77.0123, 0.25, -5.5}) {
        const auto parsed = Parse(Utf8ToWide(FormatLonDm(value), kCodePageAnsi));
        ASSERT_TRUE(parsed.has_value()) << value;
        EXPECT_NEAR(*parsed, value, 0.0005 / 60.0 + kTolerance) << value;
    }
}

}  // namespace
}  // namespace Tavrik
