// Registration of an auxiliary chart ("<name>.ode" of the data folder) in the chart catalogue,
// after an import or a change of its layers: the store is marked changed in the workspace, its
// entry is replaced (band 6, scale 1000, the extent kept in the store), and the catalogue is
// marked and saved. Run it inside UpdateAndRedrawAll: it closes the open stores.
#pragma once

#include <cstdint>
#include <string>

class WorkspaceSession;

namespace Tavrik {

// Usage band and compilation scale of every auxiliary chart's catalogue entry.
inline constexpr std::uint8_t kAuxiliaryChartBand = 6;
inline constexpr std::int32_t kAuxiliaryChartScale = 1000;

// Empty on success, else the one message that tells what failed. The store is marked before
// its entry is touched, so a refused mark leaves the old entry in place; a store that cannot be
// catalogued is a failure, not a missing chart.
std::string RegisterAuxiliaryChartJob(WorkspaceSession& session, const std::string& name);

}  // namespace Tavrik
