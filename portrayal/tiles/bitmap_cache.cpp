// Recency list, key map and box memory of the symbol bitmap caches.
#include "portrayal/tiles/bitmap_cache.h"

#include <iterator>

namespace Tavrik {

// Keeps the entries in a list ordered by last use, with a map from key to list node so that a
// lookup needs no walk. When Find misses, it hands over the box left by an earlier eviction; the
// caller then renders and calls Insert, which in a full cache moves the least recent node to the
// front for the new entry and gives its old box to Remember.
const CachedBitmap* BitmapCache::Find(std::uint64_t key, std::optional<BitmapBox>& rememberedBox) {
    rememberedBox.reset();
    if (auto found = entries_.find(key); found != entries_.end()) {
        recency_.splice(recency_.begin(), recency_, found->second);
        return &found->second->value;
    }
    if (auto remembered = boxes_.find(key); remembered != boxes_.end()) {
        rememberedBox = remembered->second;
        boxes_.erase(remembered);
    }
    return nullptr;
}

const CachedBitmap* BitmapCache::Insert(std::uint64_t key, const BitmapBox& box,
                                        std::shared_ptr<const Image> bitmap) {
    if (auto found = entries_.find(key); found != entries_.end()) {
        found->second->value = CachedBitmap{box, std::move(bitmap)};
        recency_.splice(recency_.begin(), recency_, found->second);
        return &found->second->value;
    }
    // Must come before the eviction below: with capacity 0 the list is empty and has no last node
    // to reuse.
    if (capacity_ == 0) {
        return nullptr;
    }
    if (entries_.size() >= capacity_) {
        // Reuse the least recent entry's node for the new one.
        auto oldest = std::prev(recency_.end());
        entries_.erase(oldest->key);
        Remember(oldest->key, oldest->value.box);
        oldest->value.bitmap.reset();
        recency_.splice(recency_.begin(), recency_, oldest);
    } else {
        recency_.emplace_front();
    }
    Entry& entry = recency_.front();
    entry.key = key;
    entry.value = CachedBitmap{box, std::move(bitmap)};
    entries_[key] = recency_.begin();
    return &entry.value;
}

void BitmapCache::Remember(std::uint64_t key, const BitmapBox& box) {
    if (boxCapacity_ == 0) {
        return;
    }
    // The map is ordered by key, not by age: with 5, 9 and 12 filling the memory, adding 20 drops
    // 5. A key already present is overwritten and costs no other its place.
    if (boxes_.size() >= boxCapacity_ && !boxes_.contains(key)) {
        boxes_.erase(boxes_.begin());
    }
    boxes_[key] = box;
}

void BitmapCache::Clear() noexcept {
    entries_.clear();
    recency_.clear();
    boxes_.clear();
}

}  // namespace Tavrik
