// The description of a web-map source (an online service of 256-pixel spherical-Mercator tiles),
// the key of one of its tiles and a downloaded tile with its HTTP cache metadata.
//
// All three are plain values: the registry copies a definition into each live source, the
// layer drawing and the download tasks pass keys and records by value.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/http_cli.h"

namespace Tavrik {

struct WebMapDef {
    // Zoom levels above this are never requested, whatever a definition says.
    static constexpr std::uint8_t kTopZoom = 23;
    // A source keeps at least this many tiles in memory (one eviction pass frees half of them).
    static constexpr std::int64_t kMinMemoryTiles = 8;

    // Back to the defaults (which the member initialisers give a new definition): no service, port 80, zoom 0 to 18, opaque, 500 tiles in memory and
    // 10000 rows in the cache database, 256-pixel tiles shown at least 30 mm wide.
    void Reset();

    std::string name;                       // registry key; the domain when empty
    std::string domain;                     // tile servers' domain
    std::vector<std::string> serverLabels;  // host labels of the numbered servers
    std::string pathTemplate;               // "%x", "%y", "%z" and "%%" are expanded
    std::uint16_t port = 80;
    bool secure = false;                    // HTTPS through the libcurl transport
    HttpHeaders headers;                    // sent with every tile request
    std::uint8_t minZoom = 0;
    std::uint8_t maxZoom = 18;
    std::uint8_t opacity = 255;             // the mosaic is drawn with opacity / 255
    std::set<std::string> blankTags;        // entity tags of tiles that are cached but never drawn
    bool shiftToGcj = false;                // the tiles are in GCJ-02 coordinates
    std::int64_t memoryTileLimit = 500;
    std::int64_t cacheRowLimit = 10000;     // below 1: no cache database
    bool doubleSizeTiles = false;           // 512-pixel tiles
    float minTileSizeMm = 30.0f;            // smallest on-screen tile edge before zooming out
};

// A tile: zoom, column (0 at the west edge) and row (0 at the north edge).
struct TileKey {
    std::uint8_t zoom = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
    friend auto operator<=>(const TileKey&, const TileKey&) = default;

    // "zoom/x/y" in decimal: the key of the tile's row in the cache database.
    std::string CacheKeyText() const;
};

// A cached tile. Times are seconds since 1970 UTC, -1 when the server gave none. An empty image
// is a blank tile.
struct TileRecord {
    std::int64_t expiry = -1;
    std::int64_t lastModified = -1;
    std::string tag;
    std::vector<std::uint8_t> image;
};

}  // namespace Tavrik
