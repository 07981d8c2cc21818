// The graphics and labels of auxiliary charts (.ode feature stores and the built-in base maps) inside one
// render tile: each layer in its S-52 style (or a feature's own "TAVRIK_STYLE"), or in the default
// style of its type when it has none.
#pragma once

#include <cstdint>

#include "presentation/inst_list.h"

namespace Tavrik {

class DataLayer;
class DataSource;
class QueryCursor;

// What both passes read of a layer: its per-feature style field (-1 when none) and its stored style.
struct OdeLayerStyle {
    std::int32_t styleField = -1;
    bool stored = false;
    InstList style;
};
// Reads the style of a point, line or area layer that is shown at the current scale; false for
// any other layer.
bool ReadOdeLayerStyle(DataLayer& layer, OdeLayerStyle& out);
// The current row's own style from its per-feature style field; false when it has none.
bool ReadOdeFeatureStyle(const QueryCursor& cursor, std::int32_t field, InstList& list);

// Default looks: points SY DEFSYM01; lines LS solid 1 CHRED; areas AC CHYLW then LS solid 1 CHGRF.
InstList DefaultOdeStyle(std::uint8_t layerType);
// Whether a style draws anything for a layer of that type in the tile pass.
bool OdeStyleHasGraphics(std::uint8_t layerType, const InstList& list);
// The layer filter: not hidden, and the scale within SCAMIN and SCAMAX times the latitude factor
// (within 1), a bound below 1 meaning none.
bool IsOdeLayerShown(bool hidden, std::int32_t scaleMin, std::int32_t scaleMax, double scale, double factor);

// Whether a style has a TX or TE whose text group is switched on.
bool OdeStyleHasLabels(const InstList& list);

// Draws the source's graphics into the tile being drawn (g_passRect, g_passTransform); true when
// some feature was handed to a drawer.
bool RenderOdeSource(DataSource& source);
// Places the source's labels over the view against the frame's label plane and coverage mask,
// the layer listed last and within a layer the newest feature first.
void RenderOdeSourceLabels(DataSource& source);

}  // namespace Tavrik
