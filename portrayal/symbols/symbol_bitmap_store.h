// Tavrik::SymbolBitmapStore: the symbol bitmaps rendered by any of the renderers that draw one
// frame side by side, so that each symbol is rendered once for all of them.
//
// Every thread that draws tiles has a renderer, and so caches, of its own. In a process's first
// frame each of those caches is empty and each thread rendered every symbol of its tiles itself:
// eight threads measured and drew the same buoys and lights eight times over (some 45 ms of
// processor time in all, 4 to 7 ms in each thread's first tile). A renderer that misses in its own
// cache now looks here first and takes a copy of what another has rendered; what it renders
// itself it leaves here for the others.
//
// The store holds bitmaps of one set of renderer settings (library, palette, symbol scale and
// pixel size) at a time: a renderer with other settings finds nothing, and the first to leave a
// bitmap under new settings drops the old ones. A bitmap left here is never drawn on again; the
// threads that take it only read its pixels. The engine owns the store; its renderers point to
// it. Any thread may use it: one mutex guards the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "portrayal/tiles/bitmap_cache.h"

namespace Tavrik {

class Palette;
class PresentationLibrary;

// What a bitmap is rendered with; bitmaps made with other settings differ.
struct SymbolBitmapSettings {
    const PresentationLibrary* library = nullptr;
    const Palette* palette = nullptr;
    float symbolScale = 0;
    float pixelSizeMm = 0;

    bool operator==(const SymbolBitmapSettings&) const = default;
};

// The three caches of a renderer, whose keys overlap.
enum class SymbolBitmapKind : std::uint8_t { kPointSymbol, kLinestylePiece, kPattern };

// Entries kept: as many as the three caches of one renderer hold, so the store keeps no more than
// one thread's renderer does. Past it the store starts afresh rather than tracking use.
inline constexpr std::size_t kSymbolBitmapStoreEntries = 1600;

class SymbolBitmapStore {
public:
    SymbolBitmapStore() = default;
    SymbolBitmapStore(const SymbolBitmapStore&) = delete;
    SymbolBitmapStore& operator=(const SymbolBitmapStore&) = delete;

    // The bitmap and box left under `key` with these settings, or an entry with a null bitmap.
    // The bitmap is shared: the caller copies its pixels and never draws on it.
    CachedBitmap Find(const SymbolBitmapSettings& settings, SymbolBitmapKind kind, std::uint64_t key) const;
    // Leaves a bitmap just rendered, which nobody draws on afterwards; one already left under the
    // key stays.
    void Leave(const SymbolBitmapSettings& settings, SymbolBitmapKind kind, std::uint64_t key, const CachedBitmap& bitmap);

    std::size_t Size() const;

private:
    static std::uint64_t EntryKey(SymbolBitmapKind kind, std::uint64_t key) noexcept;

    mutable std::mutex mutex_;
    SymbolBitmapSettings settings_;                          // under mutex_
    std::unordered_map<std::uint64_t, CachedBitmap> entries_;  // under mutex_
};

}  // namespace Tavrik
