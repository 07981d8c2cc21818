/*
 * Answers tile requests over HTTP: the path is parsed into a style, a coordinate system and a tile
 * address, the faults for that tile are looked up, and from these come the status, the cache
 * headers and the body. Pictures are drawn on first use and kept in a map that the handler threads
 * share under a mutex. The routes capture the service, which itself holds references to the world
 * and the faults, so all three must outlive the server's use of the routes. Tile options must be
 * accepted before AddRoutes, which reads them once for the keep-alive time.
 */
#include "tools/standin_server/tile_service.h"

#include <chrono>
#include <memory>
#include <thread>

#include "net/http_cache_headers.h"

namespace Tavrik::Standin {

namespace {

// Tiles kept drawn; beyond that the store starts again empty (the benchmark's working set fits).
constexpr std::size_t kMaxKeptPictures = 8192;
// The trickle fault's pieces and pauses.
constexpr std::size_t kTricklePieceBytes = 512;
constexpr int kTricklePauseMs = 5;
constexpr std::size_t kChunkBytes = 4096;

// The quotes are part of an entity tag. Style "m" at zoom 3, x 5, y 2 gives "m-3-5-2", or
// "m-gcj-3-5-2" in GCJ-02, so the two coordinate systems never share a tag.
std::string TagOf(const std::string& style, const TileAddress& tile, bool gcj) {
    return "\"" + style + (gcj ? "-gcj-" : "-") + std::to_string(tile.zoom) + "-" + std::to_string(tile.x) + "-" +
           std::to_string(tile.y) + "\"";
}

bool StillValid(const httplib::Request& request, const std::string& tag) {
    // If-None-Match decides alone when it is present, as HTTP requires; the date is looked at only
    // without it. The tag is compared as one whole string.
    if (request.has_header("If-None-Match")) {
        return request.get_header_value("If-None-Match") == tag;
    }
    if (request.has_header("If-Modified-Since")) {
        const std::int64_t since = ParseHttpDate(request.get_header_value("If-Modified-Since"));
        return since >= kTilesLastModified;
    }
    return false;
}

void SetCacheHeaders(httplib::Response& response, const std::set<std::string>& kinds, std::int64_t maxAge,
                     const std::string& tag) {
    response.set_header("ETag", kinds.count("blank") ? kBlankTileTag : tag);
    response.set_header("Last-Modified", FormatHttpDate(kTilesLastModified));
    if (kinds.count("expires-only")) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        response.set_header("Expires", FormatHttpDate(now + maxAge));
    } else {
        response.set_header("Cache-Control", "public, max-age=" + std::to_string(maxAge));
    }
}

void SendBody(httplib::Response& response, const std::set<std::string>& kinds, std::vector<std::uint8_t> body) {
    // The providers below run after the handler has returned, so they share ownership of the bytes
    // instead of referring to a local.
    auto shared = std::make_shared<std::string>(body.begin(), body.end());
    if (kinds.count("chunked")) {
        response.set_chunked_content_provider("image/png", [shared](std::size_t offset, httplib::DataSink& sink) {
            // Each call sends the piece at offset, and the call that finds nothing left ends the
            // body. 10000 bytes go out as 4096, 4096 and 1808, then done().
            if (offset < shared->size()) {
                sink.write(shared->data() + offset, std::min(kChunkBytes, shared->size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
    } else if (kinds.count("trickle")) {
        response.set_content_provider(shared->size(), "image/png",
                                      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // The pause comes before each piece, the first included:
                                          // 1300 bytes leave as 512, 512 and 276 after three
                                          // pauses. The full length is announced up front, unlike
                                          // the chunked body.
                                          std::this_thread::sleep_for(std::chrono::milliseconds(kTricklePauseMs));
                                          return sink.write(shared->data() + offset, std::min(length, kTricklePieceBytes));
                                      });
    } else {
        response.set_content(*shared, "image/png");
    }
}

}  // namespace

bool TileService::ParsePath(const std::string& path, Request& request) {
    constexpr char kPrefix[] = "/vt/";
    if (path.rfind(kPrefix, 0) != 0) return false;
    bool haveX = false, haveY = false, haveZ = false, haveStyle = false;
    std::size_t start = sizeof(kPrefix) - 1;
    while (start <= path.size()) {
        // Without a further '&', find gives npos and min turns it into the path's end; start then
        // becomes size + 1 and the loop stops after the last item.
        const std::size_t end = std::min(path.find('&', start), path.size());
        const std::string item = path.substr(start, end - start);
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        char* tail = nullptr;
        const unsigned long number = std::strtoul(value.c_str(), &tail, 10);
        const bool numeric = !value.empty() && *tail == '\0';
        // Only the first letter of the value counts, so "m@216" is the road map. Any other letter
        // leaves haveStyle false and the path is refused at the end.
        if (name == "lyrs" && !value.empty()) {
            haveStyle = value[0] == 'm' || value[0] == 'y';
            request.style = value[0] == 'y' ? TileStyle::Satellite : TileStyle::RoadMap;
        } else if (name == "gl") {
            request.gcj = value == "cn";
        } else if (name == "x" && numeric) {
            request.tile.x = static_cast<std::uint32_t>(number);
            haveX = number <= 0xFFFFFFFFul;
        } else if (name == "y" && numeric) {
            request.tile.y = static_cast<std::uint32_t>(number);
            haveY = number <= 0xFFFFFFFFul;
        } else if (name == "z" && numeric && number <= 23) {
            request.tile.zoom = static_cast<int>(number);
            haveZ = true;
        }
        start = end + 1;
    }
    // Zoom z has 2^z tiles a side: at zoom 3, x and y run from 0 to 7. The shift stays in range
    // because a zoom above 23 is never stored.
    const std::uint64_t size = std::uint64_t{1} << request.tile.zoom;
    return haveStyle && haveX && haveY && haveZ && request.tile.x < size && request.tile.y < size;
}

std::vector<std::uint8_t> TileService::Picture(const Request& request) {
    const auto key = std::make_tuple(static_cast<int>(request.style), request.gcj, request.tile.zoom, request.tile.x,
                                     request.tile.y);
    {
        std::lock_guard lock(mutex_);
        if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    }
    // Drawing happens outside the lock so that a slow tile does not hold up the others. Two
    // threads may then draw the same tile at once; emplace keeps the first picture and both return
    // equal bytes.
    std::vector<std::uint8_t> png = world_.DrawTile(request.style, request.gcj, request.tile.zoom, request.tile.x, request.tile.y);
    std::lock_guard lock(mutex_);
    // Clearing before the insertion keeps the map at kMaxKeptPictures entries at most.
    if (pictures_.size() >= kMaxKeptPictures) pictures_.clear();
    pictures_.emplace(key, png);
    return png;
}

void TileService::Answer(const httplib::Request& request, httplib::Response& response) {
    // Begin and End must stay paired, so an early return between them would leave the count too
    // high for later log entries.
    const int active = faults_.Begin();
    Request tile;
    const bool valid = ParsePath(request.path, tile);
    const std::set<std::string> kinds = valid ? faults_.For(tile.tile) : std::set<std::string>{};
    const std::string tag = TagOf(tile.style == TileStyle::Satellite ? "y" : "m", tile.tile, tile.gcj);
    const bool conditional = request.has_header("If-None-Match") || request.has_header("If-Modified-Since");
    int status = 200;
    // The order sets the precedence: a bad path, a 404 fault or an unloaded world wins over a 500
    // fault, and both win over a match that would give 304.
    if (!valid || kinds.count("404") || !world_.Loaded()) status = 404;
    else if (kinds.count("500")) status = 500;
    else if (StillValid(request, kinds.count("blank") ? kBlankTileTag : tag)) status = 304;
    // Logged before the delay, so a test can see a request in the log while its answer is still
    // being held back.
    faults_.Log({request.path, tile.tile, conditional, status, active});
    if (faults_.DelayMs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults_.DelayMs()));

    response.status = status;
    if (status == 200 || status == 304) SetCacheHeaders(response, kinds, faults_.MaxAge(), tag);
    if (status == 200) {
        // "empty" and then "corrupt" take precedence over the ways of sending, so combined with
        // "chunked" or "trickle" they still go out as plain content, and no picture is drawn.
        if (kinds.count("empty")) {
            response.set_content("", "image/png");
        } else if (kinds.count("corrupt")) {
            static const std::string kCorrupt = "\x89PNG\r\n\x1a\n this is no image at all";
            response.set_content(kCorrupt, "image/png");
        } else {
            SendBody(response, kinds, Picture(tile));
        }
    }
    faults_.End();
}

void TileService::AddRoutes(httplib::Server& server) {
    // The timeout holds for the whole server, not for one tile, so only a fault given without an
    // address can set it.
    if (faults_.HasGlobal("close-idle")) {
        server.set_keep_alive_timeout(1);
    }
    server.Get(R"(/vt/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

void TileService::AddLogRoute(httplib::Server& server) {
    server.Get("/standin/tiles/log", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(faults_.LogJson(), "application/json");
    });
}

}  // namespace Tavrik::Standin
