// The point-thinning job of the auxiliary-chart manager on a store: the soundings of a point
// layer (rows with "Depth" above 0) are thinned on a grid (auxdata/point_thinning.h) into a new
// point layer with a display-scale range of its own; the source layer is left as it was. Run it
// inside UpdateAndRedrawAll.
#pragma once

#include <cstdint>
#include <string>

class WorkspaceSession;

namespace Tavrik {

struct PointThinningRequest {
    std::string datasetName;   // UTF-8, the store "<data folder><name>.ode"
    std::string sourceLayer;   // registry name of the point layer, UTF-8
    double cellSize = 50.0;    // metres, above 0
    std::int32_t scaleA = 0;   // the two display-scale denominators, in either order
    std::int32_t scaleB = 0;
};

// Empty on success, else the one message that tells what failed. A store that cannot be opened
// changes nothing; after the new layer is written the chart is registered again (and the
// store and catalogue marked changed) as every layer job does. `newLayer` receives the new
// layer's registry name.
std::string ThinPointLayer(WorkspaceSession& session, const PointThinningRequest& request, std::string* newLayer = nullptr);

}  // namespace Tavrik
