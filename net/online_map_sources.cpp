/*
 * Builds both base map definitions through one helper, so they differ only in name and path
 * template. The hosts are taken from the program-wide settings at each call, so changing those
 * settings affects definitions built later, not those already handed out.
 */
#include "net/online_map_sources.h"

namespace Tavrik {

// The stand-in listens on the loopback address alone, so its "servers" are that one host.
TileServiceHosts g_tileServiceHosts{"127.0.0.1", {}, 8089};

namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/60.0.3112.101 "
    "Safari/537.36";

WebMapDef OnlineMapDefinition(const char* name, const char* pathTemplate) {
    WebMapDef def;
    def.name = name;
    def.domain = g_tileServiceHosts.domain;
    def.serverLabels = g_tileServiceHosts.serverLabels;
    def.port = g_tileServiceHosts.port;
    // Stored as given, with %x, %y and %z still unfilled.
    def.pathTemplate = pathTemplate;
    def.headers.emplace("User-Agent", kUserAgent);
    def.minZoom = 1;
    def.maxZoom = 20;
    def.shiftToGcj = true;
    return def;
}

}  // namespace

WebMapDef RoadMapDefinition() {
    return OnlineMapDefinition(kRoadMapName, "/vt/lyrs=m@216&hl=zh-CN&gl=cn&x=%x&y=%y&z=%z&s=Galile");
}

WebMapDef SatelliteMapDefinition() {
    return OnlineMapDefinition(kSatelliteMapName, "/vt/lyrs=y@216&gl=cn&x=%x&y=%y&z=%z&s=Galile");
}

}  // namespace Tavrik
