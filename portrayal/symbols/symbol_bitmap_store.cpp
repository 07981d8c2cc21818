// The symbol bitmaps shared by the renderers of one frame; see symbol_bitmap_store.h.
#include "portrayal/symbols/symbol_bitmap_store.h"

namespace Tavrik {

std::uint64_t SymbolBitmapStore::EntryKey(SymbolBitmapKind kind, std::uint64_t key) noexcept {
    // The caches' keys use at most the low 48 bits (index, item and rotation).
    constexpr int kKindShift = 56;
    return key | (static_cast<std::uint64_t>(kind) << kKindShift);
}

CachedBitmap SymbolBitmapStore::Find(const SymbolBitmapSettings& settings, SymbolBitmapKind kind,
                                     std::uint64_t key) const {
    std::lock_guard lock(mutex_);
    if (!(settings == settings_)) {
        return {};
    }
    const auto found = entries_.find(EntryKey(kind, key));
    return found != entries_.end() ? found->second : CachedBitmap{};
}

void SymbolBitmapStore::Leave(const SymbolBitmapSettings& settings, SymbolBitmapKind kind, std::uint64_t key,
                              const CachedBitmap& bitmap) {
    if (bitmap.bitmap == nullptr) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!(settings == settings_) || entries_.size() >= kSymbolBitmapStoreEntries) {
        entries_.clear();
        settings_ = settings;
    }
    entries_.emplace(EntryKey(kind, key), bitmap);
}

std::size_t SymbolBitmapStore::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace Tavrik
