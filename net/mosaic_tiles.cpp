#include "net/mosaic_tiles.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "core/parallel_runs.h"
#include "net/web_map.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

// The tile's record and the picture decoded lately; a cached tile without one keeps its record
// to be decoded. Without `keep`, a cached tile that is not blank is only marked pending. `stale`
// says whether it is to be downloaded (again).
MosaicTile ReadTile(WebMap& map, const TileKey& tile, std::int64_t now, bool keep) {
    MosaicTile read;
    read.tile = tile;
    if (!map.LoadTile(tile, read.record)) {
        read.stale = true;
        return read;
    }
    read.expiry = read.record.expiry;
    read.stale = read.record.expiry < now;
    if (map.def.blankTags.count(read.record.tag) != 0 || !keep) {
        read.pending = !keep && map.def.blankTags.count(read.record.tag) == 0;
        read.record = TileRecord{};
        return read;
    }
    std::lock_guard lock(map.mutex);
    read.picture = map.decoded.Find(tile);
    if (read.picture) {
        read.record = TileRecord{};
    }
    return read;
}

// The picture of a tile's record; null when it does not decode.
std::shared_ptr<const Image> DecodePicture(const TileRecord& record) {
    auto picture = std::make_shared<Image>();
    if (!picture->LoadFromMemory(record.image.data(), record.image.size())) {
        return nullptr;
    }
    // Most tiles are opaque: composed, they are then copied rather than blended.
    picture->ScanOpaque();
    return picture;
}

// A record that did not decode is dropped, and its tile is to be downloaded again. Under the
// map's lock.
void ForgetBroken(WebMap& map, MosaicTile& tile) {
    map.cache.Remove(tile.tile.CacheKeyText(), false);
    map.decoded.Forget(tile.tile);
    map.tilesChanged.Note(tile.tile);
    tile.stale = true;
}

// Decoding runs on up to this many threads at once: a pan's mosaic made ahead may meet a few
// dozen tiles not decoded yet, at about a millisecond each.
constexpr std::size_t kMaxDecodeThreads = 4;
// Fewer tiles than this are not worth a thread more.
constexpr std::size_t kTilesPerDecodeThread = 4;

}  // namespace

void DecodeTiles(WebMap& map, std::vector<MosaicTile>& tiles, std::uint64_t changesBefore,
                 const std::function<bool()>& aborted) {
    std::vector<MosaicTile*> pending;
    for (MosaicTile& tile : tiles) {
        if (!tile.picture && !tile.record.image.empty()) {
            pending.push_back(&tile);
        }
    }
    std::vector<char> broken(pending.size(), 0);
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::clamp<std::size_t>(pending.size() / kTilesPerDecodeThread, 1, std::min(kMaxDecodeThreads, processors));
    RunInParallel(EqualRuns(pending.size(), threads, [](std::size_t) { return 1; }),
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end && !aborted(); ++i) {
                          pending[i]->picture = DecodePicture(pending[i]->record);
                          broken[i] = pending[i]->picture ? 0 : 1;
                      }
                  });
    // A tile stored since the records were read may be one of these: its old picture is drawn
    // once, never kept.
    std::lock_guard lock(map.mutex);
    const bool keep = map.tilesChanged.Count() == changesBefore;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        MosaicTile& tile = *pending[i];
        tile.record = TileRecord{};
        if (broken[i] != 0) {
            ForgetBroken(map, tile);
        } else if (keep && tile.picture) {
            map.decoded.Put(tile.tile, tile.picture);
        }
    }
}

bool GatherTiles(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, std::size_t decodedCapacity,
                 bool decode, const std::function<bool()>& aborted, std::vector<MosaicTile>& tiles) {
    {
        std::lock_guard lock(map.mutex);
        mosaic.tilesChanged = map.tilesChanged.Count();
        map.decoded.SetCapacity(decodedCapacity);
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    tiles.clear();
    tiles.reserve(static_cast<std::size_t>(area.Columns() * area.Rows()));
    for (std::int64_t column = area.minColumn; column <= area.maxColumn; ++column) {
        for (std::int64_t row = area.minRow; row <= area.maxRow; ++row) {
            if (aborted()) {
                return false;
            }
            const TileKey tile{area.zoom, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)};
            tiles.push_back(ReadTile(map, tile, now, decode));
        }
    }
    if (decode) {
        DecodeTiles(map, tiles, mosaic.tilesChanged, aborted);
    }
    return !aborted();
}

void NoteTileStates(const std::vector<MosaicTile>& tiles, WebMapMosaic& mosaic) {
    mosaic.firstExpiry = -1;
    mosaic.stale.clear();
    mosaic.undrawn.clear();
    for (const MosaicTile& tile : tiles) {
        if (tile.stale) {
            mosaic.stale.insert(tile.tile);
        } else if (tile.expiry >= 0 && (mosaic.firstExpiry < 0 || tile.expiry < mosaic.firstExpiry)) {
            mosaic.firstExpiry = tile.expiry;
        }
    }
}

StripTiles::StripTiles(WebMap& map, std::vector<MosaicTile>& tiles, const MosaicArea& area, const IntPoint& origin,
                       std::int32_t tilePixels, std::uint64_t changesBefore,
                       std::vector<std::pair<std::int32_t, std::int32_t>> stripRows)
    : map_(map),
      tiles_(tiles),
      area_(area),
      origin_(origin),
      tilePixels_(tilePixels),
      changesBefore_(changesBefore),
      stripRows_(std::move(stripRows)),
      states_(tiles.size(), State::kReady),
      broken_(tiles.size(), 0),
      stripsLeft_(static_cast<std::size_t>(std::max<std::int64_t>(area.Rows(), 0)), 0) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i].pending) {
            states_[i] = State::kWaiting;
        }
    }
    for (std::size_t strip = 0; strip < stripRows_.size(); ++strip) {
        const auto [first, end] = TileRowsOf(strip);
        for (std::int64_t row = first; row < end; ++row) {
            ++stripsLeft_[static_cast<std::size_t>(row)];
        }
    }
}

std::pair<std::int64_t, std::int64_t> StripTiles::TilesOver(std::int32_t first, std::int32_t end, std::int32_t origin,
                                                             std::int64_t count) const noexcept {
    const std::int64_t from = std::max<std::int64_t>(std::int64_t{first} - origin, 0) / tilePixels_;
    const std::int64_t to = (std::max<std::int64_t>(std::int64_t{end} - origin, 0) + tilePixels_ - 1) / tilePixels_;
    return {std::min(from, count), std::min(to, count)};
}

std::pair<std::int64_t, std::int64_t> StripTiles::TileRowsOf(std::size_t strip) const noexcept {
    return TilesOver(stripRows_[strip].first, stripRows_[strip].second, origin_.y, area_.Rows());
}

std::size_t StripTiles::IndexOf(std::int64_t column, std::int64_t row) const noexcept {
    return static_cast<std::size_t>(column * area_.Rows() + row);
}

std::shared_ptr<const Image> StripTiles::TakePicture(const TileKey& tile, bool& broken) {
    {
        std::lock_guard lock(map_.mutex);
        if (std::shared_ptr<const Image> kept = map_.decoded.Find(tile)) {
            return kept;
        }
    }
    // The record as cached now: one stored since the tiles were read is drawn too (a later patch
    // draws it again), never kept.
    TileRecord record;
    if (!map_.LoadTile(tile, record) || map_.def.blankTags.count(record.tag) != 0) {
        return nullptr;
    }
    std::shared_ptr<const Image> picture = DecodePicture(record);
    broken = !picture;
    std::lock_guard lock(map_.mutex);
    if (picture && map_.tilesChanged.Count() == changesBefore_) {
        map_.decoded.Put(tile, picture);
    }
    return picture;
}

bool StripTiles::Prepare(std::size_t strip, std::int32_t left, std::int32_t right,
                         const std::function<bool()>& aborted) {
    const auto [firstRow, endRow] = TileRowsOf(strip);
    const auto [firstColumn, endColumn] = TilesOver(left, right, origin_.x, area_.Columns());
    std::vector<std::size_t> covered;
    std::vector<std::size_t> mine;
    {
        std::lock_guard lock(mutex_);
        for (std::int64_t column = firstColumn; column < endColumn; ++column) {
            for (std::int64_t row = firstRow; row < endRow; ++row) {
                const std::size_t index = IndexOf(column, row);
                covered.push_back(index);
                if (states_[index] == State::kWaiting) {
                    states_[index] = State::kDecoding;
                    mine.push_back(index);
                }
            }
        }
    }
    for (const std::size_t index : mine) {
        MosaicTile& tile = tiles_[index];
        // Once aborted, the tiles this thread took are left blank, so that no thread waits on them.
        bool broken = false;
        std::shared_ptr<const Image> picture = aborted() ? nullptr : TakePicture(tile.tile, broken);
        {
            std::lock_guard lock(mutex_);
            tile.picture = std::move(picture);
            broken_[index] = broken ? 1 : 0;
            states_[index] = State::kReady;
        }
        decoded_.notify_all();
    }
    std::unique_lock lock(mutex_);
    for (const std::size_t index : covered) {
        decoded_.wait(lock, [&] { return states_[index] == State::kReady; });
    }
    return !aborted();
}

void StripTiles::Drawn(std::size_t strip) {
    const auto [firstRow, endRow] = TileRowsOf(strip);
    std::lock_guard lock(mutex_);
    for (std::int64_t row = firstRow; row < endRow; ++row) {
        if (--stripsLeft_[static_cast<std::size_t>(row)] != 0) {
            continue;
        }
        for (std::int64_t column = 0; column < area_.Columns(); ++column) {
            tiles_[IndexOf(column, row)].picture.reset();
        }
    }
}

void StripTiles::Finish() {
    std::lock_guard lock(map_.mutex);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (broken_[i] != 0) {
            ForgetBroken(map_, tiles_[i]);
        }
    }
}

}  // namespace Tavrik
