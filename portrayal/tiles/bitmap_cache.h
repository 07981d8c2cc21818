// A bounded least-recently-used cache of rendered symbol bitmaps, with a memory of the boxes of
// the entries it evicted.
//
// The symbol renderer keeps three: point symbols, line-style pieces and pattern tiles. A symbol
// drawn again after its bitmap was evicted needs no measuring pass, because its inked box is
// still remembered. Entries hold a shared reference to their bitmap, released when the entry is
// evicted or the cache is cleared; the cache is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace Tavrik {

class Image;

// The inked box of a rendered symbol relative to its pivot, in pixels; right and bottom
// exclusive.
struct BitmapBox {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    bool operator==(const BitmapBox&) const = default;
};

struct CachedBitmap {
    BitmapBox box;
    std::shared_ptr<const Image> bitmap;  // holds exactly `box`
};

// Capacity of the point-symbol cache (entries, remembered boxes): the symbols of a busy chart
// view at the few rotations in use fit many times over, and every evicted box stays cheap.
inline constexpr std::size_t kPointSymbolEntries = 1000;
inline constexpr std::size_t kPointSymbolBoxes = 2000;

class BitmapCache {
public:
    BitmapCache(std::size_t capacity, std::size_t boxCapacity) noexcept
        : capacity_(capacity), boxCapacity_(boxCapacity) {}
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The entry of `key`, made the most recent; or null. On a miss whose key was evicted earlier,
    // `rememberedBox` receives that box and the key is forgotten from the box memory.
    const CachedBitmap* Find(std::uint64_t key, std::optional<BitmapBox>& rememberedBox);
    // Stores a bitmap under `key` as the most recent entry. When the cache is full, the least
    // recent entry is evicted first and its box remembered (the smallest remembered key making
    // room when the box memory is full).
    const CachedBitmap* Insert(std::uint64_t key, const BitmapBox& box, std::shared_ptr<const Image> bitmap);
    // Drops every entry and every remembered box.
    void Clear() noexcept;

    std::size_t Size() const noexcept { return entries_.size(); }
    std::size_t RememberedBoxes() const noexcept { return boxes_.size(); }

private:
    struct Entry {
        std::uint64_t key;
        CachedBitmap value;
    };
    using Recency = std::list<Entry>;

    void Remember(std::uint64_t key, const BitmapBox& box);

    std::size_t capacity_;
    std::size_t boxCapacity_;
    Recency recency_;  // front = most recent
    std::map<std::uint64_t, Recency::iterator> entries_;
    std::map<std::uint64_t, BitmapBox> boxes_;
};

}  // namespace Tavrik
