// The corrections list of the side panel (view 10): one row per entry of g_correctionRecords,
// group header rows included, with the selection the corrections module acts on and the
// correction layer draws at every scale.
#pragma once

#include "app/layers/window_state.h"
#include "app/panel/overlay_list.h"
#include "overlays/correction_store.h"

namespace Tavrik {

class CCorrectionModel : public OverlayListModel<CorrectionRecord> {
public:
    explicit CCorrectionModel(COverlayList& list)
        : OverlayListModel(list, g_correctionRecords, CorrectionSelectionSnapshot())
    {
    }

private:
    void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) override;
    void PaintHeader(const std::string& name, const RectF& row, Canvas& canvas) const;
};

class CCorrectionList : public COverlayList {
public:
    CCorrectionList()
    {
        auto made = std::make_unique<CCorrectionModel>(*this);
        model_ = made.get();
        Own(std::move(made));
    }

    CCorrectionModel& Model() noexcept { return *model_; }

private:
    CCorrectionModel* model_ = nullptr;  // owned by the list
};

}  // namespace Tavrik
