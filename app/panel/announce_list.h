// The notices list of the side panel (view 12): one 15 mm row per notice of g_announceRecords
// with its id, its name and kind, its text and its time of change, and the selection the
// notices module acts on.
#pragma once

#include "app/layers/window_state.h"
#include "app/panel/overlay_list.h"
#include "overlays/announce_store.h"

namespace Tavrik {

class CAnnounceModel : public OverlayListModel<AnnounceRecord> {
public:
    explicit CAnnounceModel(COverlayList& list)
        : OverlayListModel(list, g_announceRecords, NoticeSelectionSnapshot())
    {
    }

private:
    void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) override;
};

class CAnnounceList : public COverlayList {
public:
    static constexpr float kNoticeRowHeightMm = 15.0f;

    CAnnounceList()
    {
        rowHeightMm = kNoticeRowHeightMm;
        auto made = std::make_unique<CAnnounceModel>(*this);
        model_ = made.get();
        Own(std::move(made));
    }

    CAnnounceModel& Model() noexcept { return *model_; }

private:
    CAnnounceModel* model_ = nullptr;  // owned by the list
};

}  // namespace Tavrik
