// The symbol bitmap cache: recency order, capacity, and the memory of evicted boxes.
#include "portrayal/tiles/bitmap_cache.h"

#include <gtest/gtest.h>

namespace Tavrik {
namespace {

// Gives each key its own box so a test can tell whose box came back: key 2 yields {-2, -1, 2, 1}.
// Keys must fit in 16 signed bits, as 5000 does.
BitmapBox BoxFor(std::uint64_t key) {
    const auto k = static_cast<std::int16_t>(key);
    return {static_cast<std::int16_t>(-k), -1, k, 1};
}

TEST(BitmapCache, FindsAndRefreshesEntries) {
    BitmapCache cache(3, 3);
    std::optional<BitmapBox> remembered;
    EXPECT_EQ(cache.Find(1, remembered), nullptr);
    EXPECT_FALSE(remembered);
    // A null third argument still makes a real entry, so a null result from Find means a miss.
    const CachedBitmap* entry = cache.Insert(1, BoxFor(1), nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(cache.Find(1, remembered), entry);
    EXPECT_EQ(entry->box, BoxFor(1));
    EXPECT_FALSE(remembered);
}

TEST(BitmapCache, EvictsTheLeastRecentAndRemembersItsBox) {
    BitmapCache cache(kPointSymbolEntries, kPointSymbolBoxes);
    for (std::uint64_t key = 0; key < kPointSymbolEntries; ++key) {
        cache.Insert(key, BoxFor(key), nullptr);
    }
    std::optional<BitmapBox> remembered;
    // Key 1 becomes the most recent, so key 0 is the oldest.
    ASSERT_NE(cache.Find(1, remembered), nullptr);
    // 5000 must lie outside the keys filled above, or this would replace an entry and evict
    // nothing.
    cache.Insert(5000, BoxFor(5000), nullptr);
    EXPECT_EQ(cache.Size(), kPointSymbolEntries);
    EXPECT_EQ(cache.RememberedBoxes(), 1u);
    EXPECT_NE(cache.Find(1, remembered), nullptr);

    // The evicted key is a miss that hands back its box once.
    EXPECT_EQ(cache.Find(0, remembered), nullptr);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(*remembered, BoxFor(0));
    EXPECT_EQ(cache.RememberedBoxes(), 0u);
    EXPECT_EQ(cache.Find(0, remembered), nullptr);
    // The optional still held key 0's box, so a miss with nothing remembered has to reset it.
    EXPECT_FALSE(remembered);
}

TEST(BitmapCache, FullBoxMemoryDropsItsSmallestKey) {
    BitmapCache cache(1, 2);
    // 30 goes in first so that the oldest box and the smallest key differ; dropping by age would
    // lose 30, not 10.
    for (std::uint64_t key : {30, 10, 20, 40}) {
        cache.Insert(key, BoxFor(key), nullptr);
    }
    // 30, 10 and 20 were evicted in turn; remembering 20 dropped 10, the smallest.
    std::optional<BitmapBox> remembered;
    // Counted before the lookups, since a miss that hands back a box also removes it.
    EXPECT_EQ(cache.RememberedBoxes(), 2u);
    cache.Find(10, remembered);
    EXPECT_FALSE(remembered);
    cache.Find(30, remembered);
    EXPECT_TRUE(remembered);
    cache.Find(20, remembered);
    EXPECT_TRUE(remembered);
}

TEST(BitmapCache, ReinsertingAKeyReplacesItsEntry) {
    // With room for two entries, a size of 1 shows replacement rather than eviction.
    BitmapCache cache(2, 2);
    cache.Insert(7, BoxFor(1), nullptr);
    cache.Insert(7, BoxFor(2), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
    std::optional<BitmapBox> remembered;
    EXPECT_EQ(cache.Find(7, remembered)->box, BoxFor(2));
}

TEST(BitmapCache, ClearDropsEntriesAndBoxes) {
    BitmapCache cache(1, 1);
    cache.Insert(1, BoxFor(1), nullptr);
    // Evicts key 1, so Clear meets both a live entry and a remembered box.
    cache.Insert(2, BoxFor(2), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.RememberedBoxes(), 0u);
    std::optional<BitmapBox> remembered;
    EXPECT_EQ(cache.Find(2, remembered), nullptr);
    // Key 2 was live when cleared, and clearing must not remember its box as eviction does.
    EXPECT_FALSE(remembered);
}

}  // namespace
}  // namespace Tavrik
