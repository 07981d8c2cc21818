// What a web map keeps between draws so that a pan does not decode its tiles again: the pictures
// of the tiles drawn lately, the mosaic of the last draw with the tiles it covers, and the next
// mosaic, made ahead on a worker thread.
//
// A frame draws its web maps twice (the picture under the charts and the rebuilt base), and the
// frames of a pan at one scale show tiles the mosaic already holds: both reuse the mosaic, scaled
// once to its size on screen, while it covers the view. Made ahead, a mosaic covers the view's
// tiles and those the pan moves towards, so the pan's next frames find their tiles in it; a draw
// that finds none covering the view composes one from the decoded pictures and decodes only the
// tiles it has not seen lately.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "net/web_map_def.h"
#include "ui/canvas/image.h"
#include "ui/canvas/pixel_reserve.h"

namespace Tavrik {

// The decoded pictures of the tiles drawn last, most recent first, up to a capacity and a bound
// on their bytes.
class DecodedTiles {
public:
    // Never fewer than this many pictures are kept.
    static constexpr std::size_t kMinCapacity = 16;
    // Whatever the capacity, the pictures keep no more than this: the tiles a pan at 1920 x 1080
    // asks for (its mosaic made ahead with a ring around it and the downloads ahead, some 190
    // tiles of 256 KiB). A larger view keeps the most recent of them; the rest are decoded again
    // when a mosaic needs them.
    static constexpr std::size_t kMostBytes = std::size_t{48} << 20;

    // The tile's picture, made the most recent; null when it is not kept.
    std::shared_ptr<const Image> Find(const TileKey& tile);
    // Keeps the tile's picture, dropping the least recent ones beyond the capacity.
    void Put(const TileKey& tile, std::shared_ptr<const Image> picture);
    // Drops the tile's picture (its record changed or went).
    void Forget(const TileKey& tile);
    // Keeps at most `count` pictures (at least kMinCapacity).
    void SetCapacity(std::size_t count);
    std::size_t Size() const noexcept { return order_.size(); }
    // The bytes of the pictures' pixels.
    std::size_t PixelBytes() const noexcept { return bytes_; }

private:
    using Entry = std::pair<TileKey, std::shared_ptr<const Image>>;
    void Trim();

    std::size_t capacity_ = kMinCapacity;
    std::size_t bytes_ = 0;
    std::list<Entry> order_;
    std::map<TileKey, std::list<Entry>::iterator> index_;
};

// Counts the tiles stored and dropped, and keeps which tiles the last changes were: a mosaic
// out of date by a few tiles, as while the downloads of a pan arrive one by one, draws just
// those again instead of composing and scaling all of its tiles.
class TileChanges {
public:
    // The changes whose tiles are kept.
    static constexpr std::size_t kKept = 64;

    std::uint64_t Count() const noexcept { return count_; }
    // Notes one more change, of `tile`.
    void Note(const TileKey& tile);
    // The tiles of the changes after the `from`th up to the `to`th, oldest first; false when
    // they are no longer all kept or `to` was not reached yet.
    bool Between(std::uint64_t from, std::uint64_t to, std::vector<TileKey>& tiles) const;

private:
    std::uint64_t count_ = 0;
    std::deque<TileKey> last_;  // the tiles of the last changes, up to the count_th
};

// The tiles of one mosaic: a zoom level and a range of columns and rows.
struct MosaicArea {
    std::uint8_t zoom = 0;
    std::int64_t minColumn = 0;
    std::int64_t minRow = 0;
    std::int64_t maxColumn = -1;
    std::int64_t maxRow = -1;

    friend bool operator==(const MosaicArea&, const MosaicArea&) = default;

    // Whether every tile of `inner` is one of these (the same zoom level).
    bool Contains(const MosaicArea& inner) const noexcept;
    // The area with `ring` more tiles on each side, within the world's tiles of its level.
    MosaicArea Grown(std::int64_t ring) const noexcept { return Extended(ring, ring, ring, ring); }
    // The area with more columns and rows on the west, north, east and south, within the world's
    // tiles of its level.
    MosaicArea Extended(std::int64_t west, std::int64_t north, std::int64_t east, std::int64_t south) const noexcept;
    // The tiles of both; empty (no columns) when they share none or lie on other levels.
    MosaicArea Intersected(const MosaicArea& other) const noexcept;
    std::int64_t Columns() const noexcept { return maxColumn - minColumn + 1; }
    std::int64_t Rows() const noexcept { return maxRow - minRow + 1; }
};

// The mosaic of the last draw and what it was composed from.
struct WebMapMosaic {
    // True when the mosaic still shows the tiles of `wanted` as the cache holds them: it contains
    // them, no tile was stored or dropped since (`tilesChanged`), and, when `fetch` asks for stale
    // tiles, none expired at `now` (seconds since 1970).
    bool Shows(const MosaicArea& wanted, std::uint64_t tilesChanged, bool fetch, std::int64_t now) const noexcept;
    // The bytes of its images' pixels.
    std::size_t PixelBytes() const noexcept { return image.BitmapBytes() + scaled.BitmapBytes(); }
    // Forgets the mosaic; its images are kept for the next ones, which use their top left part.
    void Invalidate() noexcept {
        valid = false;
        imageValid = false;
        scaledValid = false;
    }

    // The tiles at their own size, kept only by a mosaic drawn magnified: one with a scaled copy
    // is composed strip by strip straight into it (ComposeScaledMosaic), and `imageValid` is then
    // false.
    Image image;
    bool valid = false;
    bool imageValid = false;
    // The mosaic scaled once to the size it covers on screen, so that the frames of a pan at one
    // scale draw it unscaled (copied where every tile is opaque) instead of scaling it again.
    Image scaled;
    bool scaledValid = false;
    MosaicArea area;
    std::uint64_t tilesChanged = 0;
    // The earliest expiry of the tiles it shows; -1 when none expires.
    std::int64_t firstExpiry = -1;
    // The tiles it lacks or shows stale: those of them in view are what a draw that fetches
    // asks for.
    std::set<TileKey> stale;
    // Tiles stored since it was made that it does not show yet: they lay outside the view when
    // they arrived (PatchMosaic).
    std::set<TileKey> undrawn;
};

// What bringing a mosaic up to date draws in besides the mosaic itself: the tiles patched in and
// their neighbours, at their own size, composed before they are scaled into it (PatchMosaic). A
// large patch is let go once drawn in: its buffer goes to the pixel reserve, which keeps it,
// within its bound, for the next one.
struct MosaicScratch {
    Image tiles;
    // Lets go of the composed tiles when they fill a buffer of the reserve's own size; small ones
    // (a few tiles patched in) stay for the next patch.
    void ReleaseComposed() noexcept
    {
        if (tiles.BitmapBytes() >= PixelReserve::kHugePageBytes) {
            tiles.Reset();
        }
    }
};

// The next mosaic of a web map, made on a worker thread while the frames draw the current one.
// It owns the mosaic being made, a spare one whose images the next job reuses, and what the jobs
// draw in besides. The job's function must stay valid until it has ended: its owner waits for it
// (`Wait`) before letting go of what the function reads.
class MosaicAhead {
public:
    // Makes the mosaic in its first argument, drawing in the second; false when it fails.
    using Job = std::function<bool(WebMapMosaic&, MosaicScratch&)>;

    MosaicAhead() = default;
    ~MosaicAhead() { Wait(); }
    MosaicAhead(const MosaicAhead&) = delete;
    MosaicAhead& operator=(const MosaicAhead&) = delete;

    // Whether a job was started and not taken yet.
    bool Busy() const noexcept { return job_.valid(); }
    // Whether a job has ended and its mosaic waits to be taken.
    bool Ready() const;
    // Whether a job was started, and not taken yet, for an area that holds `tiles`.
    bool Makes(const MosaicArea& tiles) const noexcept { return Busy() && area_.Contains(tiles); }
    // The area of the job last started.
    const MosaicArea& Area() const noexcept { return area_; }
    // Starts `make` of the mosaic of `area` on a worker thread on the spare mosaic (or a new one);
    // nothing while busy.
    void Start(const MosaicArea& area, Job make);
    // Waits up to `longest` for a running job to end, keeping its mosaic to be taken.
    void Finish(std::chrono::milliseconds longest) const;
    // The job's mosaic once it has ended; null while it runs, when none was started, or when it
    // failed (its mosaic is then kept as the spare).
    std::unique_ptr<WebMapMosaic> Take();
    // Keeps a mosaic no longer drawn as the spare.
    void Recycle(std::unique_ptr<WebMapMosaic> used) noexcept;
    // Waits for a running job to end, dropping its mosaic into the spare.
    void Wait() noexcept;
    // The bytes of the pixels of the mosaic being made, the spare and the job's scratch; not while
    // a job runs.
    std::size_t PixelBytes() const noexcept;
    // Lets go of the spare's images and the jobs' scratch, unless a job runs: what a view at rest
    // does not draw. The next job makes them anew.
    void ReleaseSpare() noexcept;

private:
    std::future<bool> job_;
    MosaicArea area_;
    std::unique_ptr<WebMapMosaic> building_;
    std::unique_ptr<WebMapMosaic> spare_;
    MosaicScratch scratch_;
};

}  // namespace Tavrik
