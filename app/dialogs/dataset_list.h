// The layer list of the auxiliary-chart manager: one row per DatasetRecord with its number, name,
// geometry, display-scale range and a crossed-out eye when hidden, drawn by the toolkit in a host
// window (CDatasetView). Taps select rows (Ctrl and Shift extend) and tell the owner which row
// was tapped.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "app/dialogs/selectable_list.h"
#include "auxdata/auxiliary_layers.h"

namespace Tavrik {

class CDatasetList;

class CDatasetModel : public SelectableRowModel {
public:
    explicit CDatasetModel(uiList& list) : SelectableRowModel(list)
    {
        selection.unanchored = IdentifyRowSelection::Unanchored::kFromTappedRow;
    }

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas) override;

    // False outside the rows and for a row with id −1.
    bool IsSelected(std::int32_t index) const;
    void SetSelected(std::int32_t index, bool on);
    // The selected rows in row order, and their ids.
    std::vector<DatasetRecord> SelectedRows() const;
    std::set<std::int32_t> SelectedIds() const;
    // New rows, nothing selected.
    void Replace(std::vector<DatasetRecord> newRows);

    std::vector<DatasetRecord> rows;

    static constexpr float kRowMm = 7.0f;

private:
    void RowTapped(std::int32_t index) override;
};

class CDatasetList : public OwnedModelList<CDatasetModel> {
public:
    std::function<void(std::int32_t row)> onRowTap;
};

class CDatasetView : public SelectableListViewOf<CDatasetList> {
public:
    explicit CDatasetView(QWidget* parent = nullptr) : SelectableListViewOf(parent, kScrollBarMm) {}

private:
    static constexpr float kScrollBarMm = 2.0f;
};

}  // namespace Tavrik
