// The stand-in of the web-map tile servers: answers the road-map and satellite tile paths of the
// program's sources,
//   GET /vt/lyrs=m@216&...&x=X&y=Y&z=Z&...   road map ("lyrs=y..." satellite)
// with PNG tiles of the world drawn by WorldTiles, in GCJ-02 coordinates when the path carries
// "gl=cn" as the program's sources do. Replies carry ETag, Last-Modified and Cache-Control
// max-age, and conditional requests that still match are answered 304. Tests make it misbehave
// through the options of tile_faults.h.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "tools/standin_server/tile_faults.h"
#include "tools/standin_server/world_tiles.h"

namespace Tavrik::Standin {

// The time every served tile was last modified: 1 January 2024.
inline constexpr std::int64_t kTilesLastModified = 1704067200;

class TileService {
public:
    TileService(const WorldTiles& world, TileFaults& faults) : world_(world), faults_(faults) {}

    void AddRoutes(httplib::Server& server);
    // The request log of tile_faults.h, for tests.
    void AddLogRoute(httplib::Server& server);

private:
    struct Request {
        TileStyle style = TileStyle::RoadMap;
        bool gcj = false;
        TileAddress tile;
    };

    static bool ParsePath(const std::string& path, Request& request);
    void Answer(const httplib::Request& request, httplib::Response& response);
    // The tile's PNG bytes, drawn once and kept.
    std::vector<std::uint8_t> Picture(const Request& request);

    const WorldTiles& world_;
    TileFaults& faults_;
    std::mutex mutex_;
    std::map<std::tuple<int, bool, int, std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> pictures_;
};

}  // namespace Tavrik::Standin
