// The resource image cache.
#include <gtest/gtest.h>

#include "ui/toolkit/image_cache.h"

namespace Tavrik::testing {
namespace {

TEST(ImageCacheTest, MissingResourceGivesNullEachTime)
{
    ImageCache cache;
    EXPECT_EQ(cache.Get(4242, u"PNG"), nullptr);
    // Repeating the same id and type checks that an earlier miss does not change what the next
    // lookup returns.
    EXPECT_EQ(cache.Get(4242, u"PNG"), nullptr);
    EXPECT_EQ(cache.Get(1, u"类型"), nullptr);
}

}  // namespace
}  // namespace Tavrik::testing
