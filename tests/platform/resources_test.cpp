/*
 * Checks that looking up an unknown resource name or type yields empty data.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

TEST(Resources, UnknownNameOrTypeIsEmpty) {
    EXPECT_TRUE(Tavrik::FindResource("NO_SUCH_RESOURCE").empty());
    EXPECT_TRUE(Tavrik::FindResource("IDR_TAVRIK_PSLB", "OTHER_TYPE").empty());
}
