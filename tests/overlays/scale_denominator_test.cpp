// Minimum display scales entered by the user are refused rather than wrapped into int32.
#include "overlays/scale_denominator.h"

#include <gtest/gtest.h>

namespace {

// Blanks around the number are dropped, blanks inside it are refused, and so is a sign, even a
// plus.
TEST(ScaleDenominatorTest, OnlyWholeNumbersThatFitAreTaken)
{
    const struct {
        const char* text;
        // An empty optional means refused input, which differs from "0", a valid entry meaning no
        // minimum.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"5000", 5000},
        {" 25000\t", 25000},
        {"1", 1},
        {"2147483647", 2147483647},
        {"0", kNoMinimumScale},
        {"2147483648", std::nullopt},   // would wrap to a negative scale
        {"4294972296", std::nullopt},   // would wrap to 5000
        {"99999999999999999999", std::nullopt},
        {"-5000", std::nullopt},
        {"+5000", std::nullopt},
        {"5000.5", std::nullopt},
        {"1e4", std::nullopt},
        {"5 000", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // The quotes make blanks and the empty text visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(ParseScaleDenominator(c.text), c.value) << '"' << c.text << '"';
}

TEST(ScaleDenominatorTest, AViewScaleIsRoundedAndHeldInRange)
{
    EXPECT_EQ(ScaleDenominatorOfView(12345.5), 12346);
    // 0.2 would round to 0, so the result is raised to 1.
    EXPECT_EQ(ScaleDenominatorOfView(0.2), 1);
    EXPECT_EQ(ScaleDenominatorOfView(1e12), 2147483647);
    // Converting NaN or a too large double to an integer is undefined in C++, so these need
    // handling before the cast.
    EXPECT_EQ(ScaleDenominatorOfView(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(ScaleDenominatorOfView(std::numeric_limits<double>::infinity()), 2147483647);
}

}  // namespace
