// The online base map beneath the charts of the chart window: the road map, the satellite map,
// or none. The online-map dialog and the side panel's start-up switch it through these.
#pragma once

#include <string>

namespace Tavrik {

// -1 off, 0 road map, 1 satellite; stored as "OnlineMap" by the online-map dialog.
extern int g_onlineMapChoice;

inline constexpr int kOnlineMapOff = -1;
inline constexpr int kOnlineMapRoad = 0;
inline constexpr int kOnlineMapSatellite = 1;

// Shows the road map (or the satellite map) beneath the charts of the chart window, replacing the
// other one; a source already registered is reused with its cache.
void BuildGoogleRoadMap();
void BuildGoogleSatelliteMap();
// Shows no web map; the registered sources stay for a later switch.
void ClearWebMap();
// Unregisters the source of that name, keeping its cache database.
void RemoveWebMapByName(const std::string& name);
// The stored choice applied: 0 the road map, 1 the satellite map, anything else none.
void RestoreOnlineMap(int choice);

}  // namespace Tavrik
