// Metres to stored hundredths of a metre, one value and a point at a time.
#include "portrayal/view/world_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Halves go away from zero: 0.125 m is 12.5 hundredths and becomes 13. Values beyond the range,
// infinities included, stop at 2147483647 on either side of zero, so -2147483648 never appears
// here, and NaN gives 0.
TEST(WorldToFixed, RoundsHalfAwayFromZeroAndClamps) {
    struct Case {
        double metres;
        std::int32_t fixed;
    };
    const Case cases[] = {
        {0.125, 13},
        {-0.125, -13},
        {0.0, 0},
        {0.375, 38},
        {-0.375, -38},
        {3e7, 2147483647},
        {-3e7, -2147483647},
        {21474836.47, 2147483647},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {-std::numeric_limits<double>::infinity(), -2147483647},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tavrik::WorldToFixed(c.metres), c.fixed) << c.metres;
    }
    // The point form converts each coordinate by the same rule.
    EXPECT_EQ(Tavrik::WorldToFixed(0.125, -0.125), (Tavrik::IntPoint{13, -13}));
}

}  // namespace
