// The GCJ-02 offset: the shifted area's open bounds, exclusion rectangles and their loading.
#include "net/gcj02.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tavrik {
namespace {

// The exclusion table is global. Clearing it in a destructor also covers an ASSERT that returns
// early; a rectangle left behind would switch off the shift in later tests.
struct ExclusionsReset {
    ~ExclusionsReset() { g_gcjExclusions.clear(); }
};

// Exact comparison is intended: an unshifted point must come back bit for bit.
bool Shifted(double latitude, double longitude) {
    double lat = 0, lon = 0;
    WgsToGcj(latitude, longitude, lat, lon);
    return lat != latitude || lon != longitude;
}

TEST(WgsToGcj, ShiftsBeijingByAFewHundredMetres) {
    double lat = 0, lon = 0;
    WgsToGcj(39.91, 116.39, lat, lon);
    EXPECT_NEAR(lon - 116.39, 0.006, 0.001);
    EXPECT_NEAR(lat - 39.91, 0.0013, 0.0005);
}

TEST(WgsToGcj, LeavesTheBoundsAndTheOutsideUnchanged) {
    EXPECT_FALSE(Shifted(35, 73.66));
    EXPECT_FALSE(Shifted(35, 135.05));
    EXPECT_FALSE(Shifted(3.86, 110));
    EXPECT_FALSE(Shifted(53.55, 110));
    EXPECT_FALSE(Shifted(51.5, -0.1));
    EXPECT_TRUE(Shifted(35, 73.67));
    EXPECT_TRUE(Shifted(53.54, 110));
}

TEST(LoadGcjExclusions, ExcludesRectanglesBoundsIncluded) {
    ExclusionsReset reset;
    // A rectangle lists west, south, east, north, so the first covers longitudes 120 to 122 and
    // latitudes 22 to 25.5. Shifted takes the latitude first.
    LoadGcjExclusions(R"({"comment": "ignored", "exclude": [[120, 22, 122, 25.5], [100.5, 5, 101, 6]]})");
    ASSERT_EQ(g_gcjExclusions.size(), 2u);
    EXPECT_EQ(g_gcjExclusions[0].maxY, 25.5);
    EXPECT_FALSE(Shifted(22, 121));   // on the southern edge
    EXPECT_FALSE(Shifted(23, 120));   // on the western edge
    EXPECT_FALSE(Shifted(25.5, 122)); // on the corner
    EXPECT_TRUE(Shifted(25.51, 121));
}

TEST(LoadGcjExclusions, AnyMalformedRectangleEmptiesTheTable) {
    ExclusionsReset reset;
    // Some texts put a valid rectangle before the broken part, so keeping what was read before the
    // error would fail.
    for (const char* text : {
             R"({"exclude": [[120, 22, 122, 25], [1, 2, 3]]})",
             R"({"exclude": [[120, 22, 122, "25"]]})",
             R"({"exclude": [[120, 22, 122, 25], 7]})",
             R"({"exclude": {"a": [1, 2, 3, 4]}})",
             R"([[120, 22, 122, 25]])",
             R"({"exclude": [[120, 22, 122, 25]])",
             "",
         }) {
        // Starts from a filled table, so that an empty one proves the failed load cleared it.
        LoadGcjExclusions(R"({"exclude": [[1, 2, 3, 4]]})");
        ASSERT_EQ(g_gcjExclusions.size(), 1u);
        LoadGcjExclusions(text);
        EXPECT_TRUE(g_gcjExclusions.empty()) << text;
    }
}

}  // namespace
}  // namespace Tavrik
