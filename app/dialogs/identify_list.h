// The identify result list: one row per found object, followed by a row per attribute, drawn by
// the toolkit in the identify dialog's host window (CIdentifyView). The model keeps its own copy
// of the rows and the selection; a tap selects (Ctrl and Shift extend) and tells the list's
// owner which row was tapped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editing/identify_hit.h"
#include "editing/identify_selection.h"
#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/ui_list.h"
#include "app/dialogs/row_pack_pool.h"

namespace Tavrik {

class CIdentifyList;

class CIdentifyModel : public uiListModel {
public:
    explicit CIdentifyModel(CIdentifyList& list);
    ~CIdentifyModel() override;

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas);
    void OnRowTap(std::uint32_t index);

    IdentifyRowSelection selection;
    std::vector<IdentifyRow> rows;

    // Row heights in millimetres.
    static constexpr float kObjectRowMm = 7.0f;
    static constexpr float kAttributeRowMm = 5.0f;

private:
    CIdentifyList& list_;
    RowPackPool packs_;
    ImageCache icons_;
};

class CIdentifyList : public uiList {
public:
    CIdentifyList();
    // The rows go back to the model before the model, a member, is destroyed.
    ~CIdentifyList() override;

    CIdentifyModel& Model() noexcept { return model_; }
    // Called with the tapped row after the selection changed.
    std::function<void(std::int32_t row)> onRowSelected;

    static constexpr std::uint32_t kViewId = 14;
    static constexpr std::uint32_t kScrollBarId = 15;

private:
    CIdentifyModel model_;
};

// The host window of the list.
class CIdentifyView : public HostWindow {
public:
    explicit CIdentifyView(QWidget* parent = nullptr) : HostWindow(parent) {}

    // Builds the list filling the host, with a scroll bar, and starts the timer.
    void CreateList();
    CIdentifyList* List() noexcept { return list_; }

private:
    CIdentifyList* list_ = nullptr;
};

}  // namespace Tavrik
