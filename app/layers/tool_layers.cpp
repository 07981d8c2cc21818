/*
 * Changes a view's layer list while the view is detached, then restores the attachment it found.
 */
#include "app/layers/tool_layers.h"

#include "portrayal/view/chart.h"

namespace Tavrik {

namespace {

template <typename Change>
auto WhileDetached(Chart& chart, Change change)
{
    // A view that was already detached stays so afterwards.
    const bool attached = chart.IsAttached();
    if (attached) chart.AttachToRenderer(false);
    const auto result = change();
    if (attached) chart.AttachToRenderer(true);
    return result;
}

}  // namespace

void AddToolLayer(Chart& chart, LayerList& list, const std::shared_ptr<TrackingLayer>& layer)
{
    if (!layer || list.IndexOf(layer.get()) != -1) return;
    WhileDetached(chart, [&] {
        list.Insert(list.Count(), layer);
        // WhileDetached stores the result of the change, so the lambda has to return a value.
        return true;
    });
}

bool RemoveToolLayer(Chart& chart, LayerList& list, const TrackingLayer* layer)
{
    if (layer == nullptr || list.IndexOf(layer) == -1) return false;
    return WhileDetached(chart, [&] { return list.Remove(layer); });
}

}  // namespace Tavrik
