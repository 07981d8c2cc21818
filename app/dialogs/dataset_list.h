// The layer list of the auxiliary-chart manager (and the chart list of its import dialog): one
// row per DatasetRecord with its number, name, geometry, display-scale range and a crossed-out
// eye when hidden, drawn by the toolkit in a host window (CDatasetView). Taps select rows (Ctrl
// and Shift extend) and tell the owner which row was tapped.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "app/dialogs/row_pack_pool.h"
#include "auxdata/auxiliary_layers.h"
#include "editing/identify_selection.h"
#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class CDatasetList;

class CDatasetModel : public uiListModel {
public:
    explicit CDatasetModel(CDatasetList& list);
    ~CDatasetModel() override;

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas);
    void OnRowTap(std::uint32_t index);

    // False outside the rows and for a row with id −1.
    bool IsSelected(std::int32_t index) const;
    void SetSelected(std::int32_t index, bool on);
    // The selected rows in row order, and their ids.
    std::vector<DatasetRecord> SelectedRows() const;
    std::set<std::int32_t> SelectedIds() const;
    // New rows, nothing selected.
    void Replace(std::vector<DatasetRecord> newRows);

    std::vector<DatasetRecord> rows;
    IdentifyRowSelection selection;
    // The import list shows chart names only.
    bool namesOnly = false;

    static constexpr float kRowMm = 7.0f;

private:
    CDatasetList& list_;
    RowPackPool packs_;
    ImageCache icons_;
};

class CDatasetList : public uiList {
public:
    CDatasetList();
    ~CDatasetList() override;

    CDatasetModel& Model() noexcept { return model_; }
    std::function<void(std::int32_t row)> onRowTap;

    static constexpr std::uint32_t kViewId = 14;
    static constexpr std::uint32_t kScrollBarId = 15;

private:
    CDatasetModel model_;
};

class CDatasetView : public HostWindow {
public:
    explicit CDatasetView(QWidget* parent = nullptr) : HostWindow(parent) {}

    // Builds the list filling the host, with a scroll bar, and starts the timer.
    void CreateList();
    CDatasetList* List() noexcept { return list_; }
    // Reloads the rows after they changed and repaints.
    void Reload();

private:
    CDatasetList* list_ = nullptr;
};

}  // namespace Tavrik
