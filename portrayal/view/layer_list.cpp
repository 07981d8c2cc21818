// Changes of a layer list, refused while its view is attached to the renderer.
#include "portrayal/view/layer_list.h"

#include "portrayal/view/chart.h"

namespace Tavrik {

// Edits a view's ordered layers on behalf of their owner. Add, Insert and both Remove forms check
// here that the view is detached, because the render thread may walk an attached view's list;
// Clear makes no such check.
bool LayerList::AcceptsChanges() const noexcept { return owner_ != nullptr && !owner_->IsAttached(); }

void LayerList::Add(std::shared_ptr<TrackingLayer> layer) {
    if (layer && AcceptsChanges()) {
        layers_.push_back(std::move(layer));
    }
}

void LayerList::Insert(std::int32_t index, std::shared_ptr<TrackingLayer> layer) {
    if (!layer || !AcceptsChanges()) {
        return;
    }
    // Clamps the position: with three layers, -2 becomes 0 and 7 becomes 3, the end.
    const std::int32_t at = index <= 0 ? 0 : index >= Count() ? Count() : index;
    layers_.insert(layers_.begin() + at, std::move(layer));
}

bool LayerList::Remove(std::int32_t index) {
    if (!AcceptsChanges() || index < 0 || index >= Count()) {
        return false;
    }
    layers_.erase(layers_.begin() + index);
    return true;
}

// A null or absent layer gives -1 and stops here; otherwise the index form makes the detached
// check.
bool LayerList::Remove(const TrackingLayer* layer) {
    const std::int32_t index = IndexOf(layer);
    return index >= 0 && Remove(index);
}

std::int32_t LayerList::IndexOf(const TrackingLayer* layer) const noexcept {
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (layer != nullptr && layers_[static_cast<std::size_t>(i)].get() == layer) {
            return i;
        }
    }
    return -1;
}

void LayerList::Clear() noexcept {
    layers_.clear();
    layers_.shrink_to_fit();
}

}  // namespace Tavrik
