// What a web map keeps between draws so that a pan does not decode its tiles again: the pictures
// of the tiles drawn lately, and the mosaic of the last draw with the tiles it covers.
//
// A frame draws its web maps twice (the picture under the charts and the rebuilt base), and most
// frames of a pan show the same tiles at the same scale as the one before: both reuse the mosaic,
// scaled once to its size on screen. A draw over other
// tiles composes a new mosaic from the decoded pictures and decodes only the tiles it has not
// seen lately.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "net/web_map_def.h"
#include "ui/canvas/image.h"

namespace Tavrik {

// The decoded pictures of the tiles drawn last, most recent first, up to a capacity.
class DecodedTiles {
public:
    // Never fewer than this many pictures are kept.
    static constexpr std::size_t kMinCapacity = 16;

    // The tile's picture, made the most recent; null when it is not kept.
    std::shared_ptr<const Image> Find(const TileKey& tile);
    // Keeps the tile's picture, dropping the least recent ones beyond the capacity.
    void Put(const TileKey& tile, std::shared_ptr<const Image> picture);
    // Drops the tile's picture (its record changed or went).
    void Forget(const TileKey& tile);
    // Keeps at most `count` pictures (at least kMinCapacity).
    void SetCapacity(std::size_t count);
    std::size_t Size() const noexcept { return order_.size(); }

private:
    using Entry = std::pair<TileKey, std::shared_ptr<const Image>>;
    void Trim();

    std::size_t capacity_ = kMinCapacity;
    std::list<Entry> order_;
    std::map<TileKey, std::list<Entry>::iterator> index_;
};

// The tiles of one mosaic: a zoom level and a range of columns and rows.
struct MosaicArea {
    std::uint8_t zoom = 0;
    std::int64_t minColumn = 0;
    std::int64_t minRow = 0;
    std::int64_t maxColumn = -1;
    std::int64_t maxRow = -1;

    friend bool operator==(const MosaicArea&, const MosaicArea&) = default;
};

// The mosaic of the last draw and what it was composed from.
struct WebMapMosaic {
    // True when the mosaic still shows `area` as the cache holds it: the same tiles, no tile
    // stored or dropped since (`tilesChanged`), and, when `fetch` asks for stale tiles, none
    // expired at `now` (seconds since 1970).
    bool Shows(const MosaicArea& wanted, std::uint64_t tilesChanged, bool fetch, std::int64_t now) const noexcept;
    // Forgets the mosaic; its image is kept for the next ones, which use its top left part.
    void Invalidate() noexcept {
        valid = false;
        scaledValid = false;
    }

    Image image;
    bool valid = false;
    // The mosaic scaled once to the size it covers on screen, so that the frames of a pan at one
    // scale draw it unscaled (copied where every tile is opaque) instead of scaling it again.
    Image scaled;
    bool scaledValid = false;
    MosaicArea area;
    std::uint64_t tilesChanged = 0;
    // The earliest expiry of the tiles it shows; -1 when none expires.
    std::int64_t firstExpiry = -1;
    // The tiles it lacks or shows stale, nearest to the view's centre first: what a draw that
    // fetches asks for.
    std::vector<TileKey> downloads;
};

}  // namespace Tavrik
