// The HTTP caching rules of tile downloads: reading the freshness and validators of a reply,
// making a request conditional on a cached copy, the three HTTP date forms, and the expansion
// of a source's path template.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/http_cli.h"
#include "net/web_map_def.h"

namespace Tavrik {

// Freshness given to a reply that says nothing usable about it, in seconds.
inline constexpr std::int64_t kDefaultTileFreshnessSeconds = 300;

// Seconds since 1970 UTC of an RFC 1123, RFC 850 or asctime date (the zone word is not read;
// every date is UTC), or -1 when the text is none of them or names an impossible day.
std::int64_t ParseHttpDate(std::string_view text);

// Expiry, last-modified time and entity tag of a reply's headers at time `now`; the image is
// not touched. A valid max-age wins over Expires; a reply already stale at `now` (or without
// freshness) expires after the default freshness.
void ReadCacheHeaders(TileRecord& record, const HttpHeaders* headers, std::int64_t now);
// The same for a client after its reply, at the current time.
void ReadCacheHeaders(TileRecord& record, const HttpCli& client);
// Adds If-None-Match and If-Modified-Since for the cached record to the client's request.
void AddConditionalHeaders(const TileRecord& record, HttpCli& client);
// The IMF-fixdate of a time ("Sun, 06 Nov 1994 08:49:37 GMT"); empty when it cannot be converted.
std::string FormatHttpDate(std::int64_t seconds);

// The request path of a tile: "%x", "%y" and "%z" become the column, row and zoom, "%%" a percent
// sign. False (no request) when a percent sign ends the template or precedes another character.
bool ExpandTilePath(std::string_view pathTemplate, const TileKey& tile, std::string& path);

}  // namespace Tavrik
