// Putting a tool's layer into a map view's layer list and taking it out again. A list accepts
// changes only while its view is detached from the renderer, so both detach an attached view
// around the change. A layer is taken out by identity, never by a remembered position: tools
// close in any order, and a position remembered by one would name another's layer once an
// earlier layer left.
#pragma once

#include <memory>

namespace Tavrik {

class Chart;
class LayerList;
class TrackingLayer;

// Appends `layer` to `list` of `chart` unless it is in the list already.
void AddToolLayer(Chart& chart, LayerList& list, const std::shared_ptr<TrackingLayer>& layer);
// Takes `layer` out of `list` wherever it stands; false when it was not there.
bool RemoveToolLayer(Chart& chart, LayerList& list, const TrackingLayer* layer);

}  // namespace Tavrik
