// An ordered list of layers drawn over a map view, owned by that view.
//
// The render thread walks a view's render layers while the view is attached, so a list accepts
// changes only while its owning view is detached: callers detach the view, change the list and
// attach it again. Layers are shared with the modules that made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "portrayal/view/tracking_layer.h"

namespace Tavrik {

class Chart;

class LayerList {
public:
    explicit LayerList(Chart* owner) noexcept : owner_(owner) {}
    LayerList(const LayerList&) = delete;
    LayerList& operator=(const LayerList&) = delete;

    // Appends; ignored without an owner, for an empty pointer, or while the owner is attached.
    void Add(std::shared_ptr<TrackingLayer> layer);
    // Inserts before `index`: 0 or less puts the layer first, the count or more last. Refused
    // as Add is.
    void Insert(std::int32_t index, std::shared_ptr<TrackingLayer> layer);
    // False without an owner, while the owner is attached, or for an index outside the list.
    bool Remove(std::int32_t index);
    // Removes that very layer wherever it stands now: a tool that remembered an index would take
    // another tool's layer once an earlier one left. False when it is not in the list or the
    // list refuses changes.
    bool Remove(const TrackingLayer* layer);
    // The position of the layer in the list, or -1.
    std::int32_t IndexOf(const TrackingLayer* layer) const noexcept;
    // Releases every layer and the storage; for teardown after the view was detached.
    void Clear() noexcept;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(layers_.size()); }
    bool Empty() const noexcept { return layers_.empty(); }
    // A shared reference to the layer at `index`, which keeps it alive through a draw.
    std::shared_ptr<TrackingLayer> At(std::int32_t index) const { return layers_[static_cast<std::size_t>(index)]; }

private:
    bool AcceptsChanges() const noexcept;

    Chart* owner_;
    std::vector<std::shared_ptr<TrackingLayer>> layers_;
};

}  // namespace Tavrik
