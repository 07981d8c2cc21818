// How the stand-in tile service misbehaves for tests, chosen on its command line, and the log
// of the tile requests it answered:
//   --tile-fault KIND[:Z/X/Y]   for every tile, or only for that one (repeatable):
//       expires-only   freshness by an Expires date, without Cache-Control
//       404, 500       that status, no body
//       empty          200 with an empty body
//       corrupt        200 with bytes that no image decoder reads
//       blank          the blank-tile entity tag (kBlankTileTag) instead of the tile's own
//       chunked        the body in chunked transfer encoding
//       trickle        the body in small pieces with pauses between them
//       close-idle     the server closes kept-alive connections idle for a second
//   --tile-max-age N            max-age (and Expires distance) in seconds; default one day
//   --tile-delay-ms N           every tile answer waits this long before it is sent
//   GET /standin/tiles/log      the tile requests answered so far, in arrival order, as a JSON
//                               array of {"path", "z", "x", "y", "conditional", "status",
//                               "active"}; "active" counts the tile requests in progress
//                               when this one arrived, itself included
#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tavrik::Standin {

inline constexpr char kBlankTileTag[] = "\"blank\"";
// Longest delay a test may ask for.
inline constexpr int kMaxTileDelayMs = 60000;

struct TileAddress {
    int zoom = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend auto operator<=>(const TileAddress&, const TileAddress&) = default;
};

struct TileLogEntry {
    std::string path;
    TileAddress tile;
    bool conditional = false;
    int status = 0;
    int active = 0;
};

class TileFaults {
public:
    // Takes a tile option of the command line; false when the name is not one of them or the
    // value is malformed.
    bool Accept(const std::string& name, const std::string& value);

    // The fault kinds that apply to the tile.
    std::set<std::string> For(const TileAddress& tile) const;
    bool HasGlobal(const std::string& kind) const;
    std::int64_t MaxAge() const noexcept { return maxAge_; }
    int DelayMs() const noexcept { return delayMs_; }

    // Counts a request in (Begin) and out (End); Begin returns the number in progress.
    int Begin();
    void End();
    void Log(TileLogEntry entry);
    std::string LogJson() const;

private:
    struct Fault {
        std::string kind;
        std::optional<TileAddress> tile;
    };

    std::vector<Fault> faults_;
    std::int64_t maxAge_ = 86400;
    int delayMs_ = 0;
    mutable std::mutex mutex_;
    int active_ = 0;
    std::vector<TileLogEntry> log_;
};

}  // namespace Tavrik::Standin
