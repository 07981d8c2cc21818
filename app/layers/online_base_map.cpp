// Switching the online base map of the chart window.
#include "app/layers/online_base_map.h"

#include "app/layers/window_state.h"
#include "net/online_map_sources.h"
#include "net/web_map.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {

int g_onlineMapChoice = kOnlineMapRoad;

namespace {

void ShowBaseMap(int choice, const WebMapDef& definition, const char* otherName)
{
    // Stored ahead of the window check, so the choice is kept even when there is no chart window
    // to show it.
    g_onlineMapChoice = choice;
    RemoveWebMapByName(otherName);
    if (g_chartWindow == nullptr) {
        return;
    }
    Chart& chart = g_chartWindow->chart;
    // Only a chart that shows no web map yet is switched on and attached; going from road to
    // satellite just changes the registered sources.
    if (!chart.webMap.load()) {
        chart.webMap = true;
        chart.webMapSwitched = true;
        chart.AttachToRenderer(true);
    }
    WebMapRegistry& registry = WebMapRegistry::Instance();
    // The index passed is the count of base maps left after the removal above, one past the last:
    // with two registered it is 2.
    registry.Modify(static_cast<std::int32_t>(registry.BaseMaps().size()), definition);
    chart.Invalidate(true);
}

}  // namespace

void BuildGoogleRoadMap() { ShowBaseMap(kOnlineMapRoad, RoadMapDefinition(), kSatelliteMapName); }

void BuildGoogleSatelliteMap() { ShowBaseMap(kOnlineMapSatellite, SatelliteMapDefinition(), kRoadMapName); }

void ClearWebMap()
{
    g_onlineMapChoice = kOnlineMapOff;
    if (g_chartWindow == nullptr) {
        return;
    }
    Chart& chart = g_chartWindow->chart;
    chart.webMap = false;
    chart.webMapSwitched = true;
    chart.Invalidate(true);
}

void RemoveWebMapByName(const std::string& name)
{
    WithRenderThreadPaused([&name] { WebMapRegistry::Instance().Remove(name, false); });
}

void RestoreOnlineMap(int choice)
{
    if (choice == kOnlineMapRoad) {
        BuildGoogleRoadMap();
    } else if (choice == kOnlineMapSatellite) {
        BuildGoogleSatelliteMap();
    } else {
        // Any other stored number ends here, so a 7 leaves g_onlineMapChoice at -1, not at 7.
        ClearWebMap();
    }
}

}  // namespace Tavrik
