// The vertex list of the coordinate editor (and of the route editor): one row per vertex of
// g_geometryEditState with its number, longitude and latitude, drawn by the toolkit in a host
// window (CCoordView). Tapping selects rows in the state's selectedRows (Ctrl and Shift extend)
// and tells the list's owner which row was chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/ui_list.h"
#include "app/dialogs/row_pack_pool.h"

namespace Tavrik {

class CCoordList;

class CCoordModel : public uiListModel {
public:
    explicit CCoordModel(CCoordList& list);
    ~CCoordModel() override;

    std::int32_t RowCount() override;
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas);
    void OnRowTap(std::uint32_t index);

    std::int32_t anchorRow = -1;
    bool showDms = false;

    static constexpr float kRowMm = 8.0f;

private:
    CCoordList& list_;
    RowPackPool packs_;
};

class CCoordList : public uiList {
public:
    CCoordList();
    ~CCoordList() override;

    CCoordModel& Model() noexcept { return model_; }
    // Adds `row` to the edit's selected rows while an edit is active.
    void SelectRow(std::int32_t row);

    std::function<void(std::int32_t row)> onRowChosen;

    static constexpr std::uint32_t kViewId = 9;

private:
    CCoordModel model_;
};

class CCoordView : public HostWindow {
public:
    explicit CCoordView(QWidget* parent = nullptr) : HostWindow(parent) {}

    void CreateList();
    CCoordList* List() noexcept { return list_; }

private:
    CCoordList* list_ = nullptr;
};

}  // namespace Tavrik
