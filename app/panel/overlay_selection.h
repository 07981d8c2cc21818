// The selection of an overlay list (corrections, notices, routes): the selected record ids and
// the anchor row of Shift-clicks, kept by the list's model and used by its module's commands.
//
// Every change is published at once as a frame snapshot, which the overlay's render layer takes
// at the start of a frame: the layer never reads the set the UI thread is changing. Header rows
// (ids of 0 or below) are never selected.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "app/layers/window_state.h"
#include "overlays/overlay_store.h"

namespace Tavrik {

class OverlaySelection {
public:
    explicit OverlaySelection(FrameSnapshot<PublishedSelection>& published) : published_(published) { Publish(); }
    // The list leaves the panel: its layer draws nothing any more.
    ~OverlaySelection() { published_.Clear(); }
    OverlaySelection(const OverlaySelection&) = delete;
    OverlaySelection& operator=(const OverlaySelection&) = delete;

    const std::set<std::int32_t>& Ids() const noexcept { return ids_; }
    std::int32_t AnchorRow() const noexcept { return anchorRow_; }
    bool Empty() const noexcept { return ids_.empty(); }

    void Clear()
    {
        ids_.clear();
        anchorRow_ = -1;
        Publish();
    }
    // Makes `id` the only selected one, with no anchor.
    void SelectOnly(std::int32_t id)
    {
        ids_ = {id};
        anchorRow_ = -1;
        Publish();
    }

    // The chart's tap and box selection: `ids` becomes the selection; the anchor stays.
    void Replace(std::set<std::int32_t> ids)
    {
        ids_ = std::move(ids);
        Publish();
    }

    // The list's module became active or inactive.
    void SetModuleActive(bool active)
    {
        moduleActive_ = active;
        Publish();
    }

    template <class Record>
    bool IsSelected(const OverlayList<Record>& list, std::int32_t index) const
    {
        const Record* record = list.At(index);
        return record != nullptr && ids_.contains(record->id);
    }

    // Drops the ids whose records are gone and keeps the anchor on its record.
    template <class Record>
    void Prune(const OverlayList<Record>& list)
    {
        const Record* anchored = list.At(anchorRow_);
        const std::int32_t anchorId = anchored != nullptr ? anchored->id : 0;
        std::erase_if(ids_, [&](std::int32_t id) { return list.Find(id) == nullptr; });
        anchorRow_ = -1;
        if (anchorId > 0) {
            for (std::size_t i = 0; i < list.records.size(); ++i) {
                if (list.records[i]->id == anchorId) {
                    anchorRow_ = static_cast<std::int32_t>(i);
                    break;
                }
            }
        }
        Publish();
    }

    // A click on row `index` with the keyboard's Ctrl and Shift: Ctrl toggles, Shift selects
    // from the anchor, both add the range; a plain click on a header row changes nothing.
    template <class Record>
    void Click(const OverlayList<Record>& list, std::int32_t index, bool ctrl, bool shift)
    {
        const auto count = static_cast<std::int32_t>(list.records.size());
        const bool inList = index >= 0 && index < count;
        const Record* record = list.At(index);
        const bool header = record == nullptr || record->id <= 0;
        if (ctrl && shift) {
            if (inList) AddRange(list, index);
        } else if (ctrl) {
            if (inList) {
                anchorRow_ = index;
                if (!header && !ids_.erase(record->id)) ids_.insert(record->id);
            }
        } else if (shift) {
            ids_.clear();
            if (inList) AddRange(list, index);
        } else if (!header) {
            ids_.clear();
            anchorRow_ = index;
            ids_.insert(record->id);
        }
        Publish();
    }

private:
    template <class Record>
    void AddRange(const OverlayList<Record>& list, std::int32_t index)
    {
        const auto count = static_cast<std::int32_t>(list.records.size());
        if (anchorRow_ < 0 || anchorRow_ >= count) anchorRow_ = index;
        for (std::int32_t i = std::min(anchorRow_, index); i <= std::max(anchorRow_, index); ++i) {
            const std::int32_t id = list.records[static_cast<std::size_t>(i)]->id;
            if (id > 0) ids_.insert(id);
        }
    }
    void Publish() { published_.Publish(PublishedSelection{true, moduleActive_, ids_}); }

    FrameSnapshot<PublishedSelection>& published_;
    std::set<std::int32_t> ids_;
    std::int32_t anchorRow_ = -1;
    bool moduleActive_ = false;
};

}  // namespace Tavrik
