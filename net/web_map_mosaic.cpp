// The decoded tile pictures, the last mosaic of a web map and the next one made ahead.
#include "net/web_map_mosaic.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/thread_priority.h"

namespace Tavrik {

// Keeps decoded tile pictures in a recency list indexed by a map of iterators, logs tile changes
// by number, does the arithmetic of tile ranges, and passes mosaics between the drawing code and
// one worker job. A mosaic is reused only while its range, change count and, for a fetching draw,
// expiry still fit. Start moves the spare into the job, Take hands the result out once, and
// Recycle returns a used mosaic for the next job. Nothing here locks, so calls on one object must
// not overlap, and the mosaic being built and the scratch belong to the job until its future is
// ready.
std::shared_ptr<const Image> DecodedTiles::Find(const TileKey& tile)
{
    const auto found = index_.find(tile);
    if (found == index_.end()) {
        return nullptr;
    }
    // splice relinks the node without invalidating its iterator, so the index needs no update.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void DecodedTiles::Put(const TileKey& tile, std::shared_ptr<const Image> picture)
{
    // An older picture of the tile goes first, or its bytes would be counted twice and its node
    // would stay in the list without an index entry.
    Forget(tile);
    bytes_ += picture ? picture->BitmapBytes() : 0;
    order_.emplace_front(tile, std::move(picture));
    index_[tile] = order_.begin();
    Trim();
}

void DecodedTiles::Forget(const TileKey& tile)
{
    const auto found = index_.find(tile);
    if (found == index_.end()) {
        return;
    }
    bytes_ -= found->second->second ? found->second->second->BitmapBytes() : 0;
    order_.erase(found->second);
    index_.erase(found);
}

void DecodedTiles::SetCapacity(std::size_t count)
{
    capacity_ = std::max(count, kMinCapacity);
    Trim();
}

void DecodedTiles::Trim()
{
    // The byte bound stops evicting at kMinCapacity entries, so 16 large pictures may together
    // exceed it.
    while (order_.size() > capacity_ || (bytes_ > kMostBytes && order_.size() > kMinCapacity)) {
        bytes_ -= order_.back().second ? order_.back().second->BitmapBytes() : 0;
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

void TileChanges::Note(const TileKey& tile)
{
    ++count_;
    last_.push_back(tile);
    if (last_.size() > kKept) {
        last_.pop_front();
    }
}

bool TileChanges::Between(std::uint64_t from, std::uint64_t to, std::vector<TileKey>& tiles) const
{
    tiles.clear();
    // With 100 changes noted, the log holds numbers 37 to 100: a `from` of 36 still works, 35 does
    // not. From 97 to 99 gives positions 61 up to 63, which are changes 98 and 99.
    if (from > to || to > count_ || count_ - from > last_.size()) {
        return false;
    }
    const std::size_t first = last_.size() - static_cast<std::size_t>(count_ - from);
    const std::size_t end = last_.size() - static_cast<std::size_t>(count_ - to);
    tiles.assign(last_.begin() + static_cast<std::ptrdiff_t>(first), last_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool MosaicArea::Contains(const MosaicArea& inner) const noexcept
{
    return zoom == inner.zoom && minColumn <= inner.minColumn && inner.maxColumn <= maxColumn &&
           minRow <= inner.minRow && inner.maxRow <= maxRow;
}

MosaicArea MosaicArea::Extended(std::int64_t west, std::int64_t north, std::int64_t east, std::int64_t south) const noexcept
{
    // Zoom 3 has 8 columns and rows, so the last index is 7.
    const std::int64_t last = (std::int64_t{1} << zoom) - 1;
    return MosaicArea{zoom, std::max<std::int64_t>(minColumn - west, 0), std::max<std::int64_t>(minRow - north, 0),
                      std::min(maxColumn + east, last), std::min(maxRow + south, last)};
}

MosaicArea MosaicArea::Intersected(const MosaicArea& other) const noexcept
{
    if (zoom != other.zoom) {
        return MosaicArea{zoom};
    }
    return MosaicArea{zoom, std::max(minColumn, other.minColumn), std::max(minRow, other.minRow),
                      std::min(maxColumn, other.maxColumn), std::min(maxRow, other.maxRow)};
}

bool WebMapMosaic::Shows(const MosaicArea& wanted, std::uint64_t changes, bool fetch, std::int64_t now) const noexcept
{
    return valid && area.Contains(wanted) && tilesChanged == changes &&
           (!fetch || firstExpiry < 0 || now <= firstExpiry);
}

void MosaicAhead::Start(const MosaicArea& area, Job make)
{
    if (Busy()) {
        return;
    }
    area_ = area;
    building_ = spare_ ? std::move(spare_) : std::make_unique<WebMapMosaic>();
    building_->Invalidate();
    // The job gets plain pointers; they hold because building_ is not replaced while busy and the
    // destructor waits.
    WebMapMosaic* into = building_.get();
    MosaicScratch* scratch = &scratch_;
    job_ = std::async(std::launch::async, [into, scratch, make = std::move(make)] {
        LowerThreadPriority();
        return make(*into, *scratch);
    });
}

bool MosaicAhead::Ready() const
{
    return Busy() && job_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void MosaicAhead::Finish(std::chrono::milliseconds longest) const
{
    if (Busy()) {
        job_.wait_for(longest);
    }
}

std::unique_ptr<WebMapMosaic> MosaicAhead::Take()
{
    if (!Ready()) {
        return nullptr;
    }
    // get() also empties the future, which ends Busy and lets the next Start through.
    if (!job_.get()) {
        Recycle(std::move(building_));
        return nullptr;
    }
    return std::move(building_);
}

void MosaicAhead::Recycle(std::unique_ptr<WebMapMosaic> used) noexcept
{
    if (used) {
        used->Invalidate();
        spare_ = std::move(used);
    }
}

void MosaicAhead::Wait() noexcept
{
    if (Busy()) {
        job_.wait();
        // Dropping the future without get() discards an exception the job may have thrown, which
        // must not leave this noexcept method.
        job_ = {};
        Recycle(std::move(building_));
    }
}

void MosaicAhead::ReleaseSpare() noexcept
{
    if (job_.valid() && !Ready()) {
        return;
    }
    spare_.reset();
    scratch_.tiles.Reset();
}

std::size_t MosaicAhead::PixelBytes() const noexcept
{
    return (building_ ? building_->PixelBytes() : 0) + (spare_ ? spare_->PixelBytes() : 0) +
           scratch_.tiles.BitmapBytes();
}

}  // namespace Tavrik
