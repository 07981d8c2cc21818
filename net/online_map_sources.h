// The definitions of the two online base maps, the road map and the satellite map, and the one
// place that names the hosts of their tile service. In this build the service is the loopback
// stand-in (tools/standin_server) on its default port; README.md says how a real tile service
// is configured instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/web_map_def.h"

namespace Tavrik {

// The tile service: the domain of its servers, the host labels of its numbered servers (a
// request goes to a label, a dot and the domain; none: to the domain alone) and its port.
struct TileServiceHosts {
    std::string domain;
    std::vector<std::string> serverLabels;
    std::uint16_t port = 80;
};

// Program-wide; read whenever a definition below is built.
extern TileServiceHosts g_tileServiceHosts;

inline constexpr char kRoadMapName[] = "Google";
inline constexpr char kSatelliteMapName[] = "GoogleSatellite";

// The road map and the satellite map: zoom 1 to 20, tiles in GCJ-02, the browser's user agent.
WebMapDef RoadMapDefinition();
WebMapDef SatelliteMapDefinition();

}  // namespace Tavrik
