// The tiles a web map's mosaic is composed of: what the map's cache says of each, and its picture,
// decoded from the cached record unless the map keeps it decoded already. The map's mutex is held
// only to read records and keep pictures, never while a picture is decoded or drawn, so the
// downloads and a worker composing ahead go on meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/int_geometry.h"
#include "net/web_map_def.h"
#include "net/web_map_mosaic.h"

namespace Tavrik {

class Image;
class WebMap;

// One tile of a mosaic being composed: what its cached record says, and its picture.
struct MosaicTile {
    TileKey tile;
    std::int64_t expiry = -1;
    bool stale = false;
    bool pending = false;                  // cached with a picture to be had when a strip needs it
    TileRecord record;                     // held only while its picture is to be decoded
    std::shared_ptr<const Image> picture;  // null for a tile not cached, broken or blank
};

// Reads the tiles of `area` into `tiles`, column by column. With `decode`, each has the picture
// the map keeps decoded or else its record, decoded then (DecodeTiles); without, a cached tile
// that is not blank is only marked pending (StripTiles gets its picture when a strip needs it, so
// that no picture is held from now until then). Notes in `mosaic` the changes it is up to, and
// keeps up to `decodedCapacity` decoded pictures in the map. False when aborted.
bool GatherTiles(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, std::size_t decodedCapacity,
                 bool decode, const std::function<bool()>& aborted, std::vector<MosaicTile>& tiles);

// Decodes the pictures of the tiles that kept their records, on several threads, and keeps them
// among the map's decoded pictures unless a tile was stored since `changesBefore`. A record that
// does not decode is dropped from the cache and its tile counts as stale.
void DecodeTiles(WebMap& map, std::vector<MosaicTile>& tiles, std::uint64_t changesBefore,
                 const std::function<bool()>& aborted);

// Notes in `mosaic` the tiles to download and the first expiry of the others, once every picture
// has been decoded or found broken.
void NoteTileStates(const std::vector<MosaicTile>& tiles, WebMapMosaic& mosaic);

// The tiles of a mosaic composed one strip of rows after another, as GatherTiles read them without
// decoding: each picture is taken from those the map keeps decoded, or decoded, when the first
// strip over it is about to be drawn, and let go once the last strip over its row is drawn,
// unless the map keeps it. At 3840 x 2160 a mosaic with
// its rings spans some 600 tiles, 150 MiB decoded; strips drawn in order hold two or three rows of
// them at a time. Several threads may draw strips at once: Prepare and Drawn from any of them.
class StripTiles {
public:
    // `tiles` of `area`, whose top left tile lies at `origin` among the pixels of the mosaic they
    // are drawn into; `stripRows`: each strip's rows [first, end) of the mosaic's pixels, in the
    // order they are drawn; `changesBefore` as for DecodeTiles.
    StripTiles(WebMap& map, std::vector<MosaicTile>& tiles, const MosaicArea& area, const IntPoint& origin,
               std::int32_t tilePixels, std::uint64_t changesBefore,
               std::vector<std::pair<std::int32_t, std::int32_t>> stripRows);
    StripTiles(const StripTiles&) = delete;
    StripTiles& operator=(const StripTiles&) = delete;

    // Makes ready the pictures of the tiles the strip's rows and the mosaic's pixel columns
    // [left, right) reach: decodes those no other thread is decoding, then waits for the others.
    // False when aborted meanwhile.
    bool Prepare(std::size_t strip, std::int32_t left, std::int32_t right, const std::function<bool()>& aborted);
    // The strip is drawn: the pictures of the rows no strip still to be drawn covers are let go.
    void Drawn(std::size_t strip);
    // Once every strip is drawn: the records that did not decode are dropped from the map's cache
    // and their tiles count as stale, as DecodeTiles does.
    void Finish();

private:
    enum class State : std::uint8_t { kWaiting, kDecoding, kReady };
    // The tiles [first, end) of the area, of `count`, that the mosaic's pixels [first, end) reach
    // along an axis where the area begins at pixel `origin`.
    std::pair<std::int64_t, std::int64_t> TilesOver(std::int32_t first, std::int32_t end, std::int32_t origin,
                                                    std::int64_t count) const noexcept;
    std::pair<std::int64_t, std::int64_t> TileRowsOf(std::size_t strip) const noexcept;
    std::size_t IndexOf(std::int64_t column, std::int64_t row) const noexcept;
    // The tile's picture: the one the map keeps, else its record decoded and kept; null for a
    // tile no longer cached, blank, or whose record does not decode (`broken`).
    std::shared_ptr<const Image> TakePicture(const TileKey& tile, bool& broken);

    WebMap& map_;
    std::vector<MosaicTile>& tiles_;
    const MosaicArea area_;
    const IntPoint origin_;
    const std::int32_t tilePixels_;
    const std::uint64_t changesBefore_;
    const std::vector<std::pair<std::int32_t, std::int32_t>> stripRows_;
    std::mutex mutex_;
    std::condition_variable decoded_;
    std::vector<State> states_;                 // by tile, as `tiles`
    std::vector<char> broken_;                  // by tile
    std::vector<std::int32_t> stripsLeft_;      // by tile row: the strips over it not drawn yet
};

}  // namespace Tavrik
