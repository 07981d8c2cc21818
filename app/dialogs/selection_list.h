// The source list of the auxiliary-chart import: one dark 8 mm row per chart name in white,
// selected rows blue, framed in black, and "没有数据" over the empty list. Taps select as
// SourceSelection says (Ctrl toggles, Shift takes the range from the anchor). The list owns its
// model and is drawn by the toolkit in a host window of its own (SelectionView).
#pragma once

#include <cstdint>
#include <vector>

#include "app/dialogs/row_pack_pool.h"
#include "app/dialogs/selectable_list.h"
#include "auxdata/source_selection.h"

namespace Tavrik {

class uiSelectionModel : public uiListModel {
public:
    explicit uiSelectionModel(uiList& list);
    ~uiSelectionModel() override;

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas);
    // Selects as a tap with the keys held now and redraws.
    void OnRowTap(std::uint32_t index);

    // False outside the rows and for a row with id -1.
    bool IsSelected(std::int32_t index) const { return selection.IsSelected(rows, index); }
    void SetSelected(std::int32_t index, bool on) { selection.SetSelected(rows, index, on); }

    // Only the id (the row's position) and the name of a row are used.
    std::vector<DatasetRecord> rows;
    SourceSelection selection;

    static constexpr float kRowMm = 8.0f;

private:
    uiList& list_;
    RowPackPool packs_;
};

class uiSelectionList : public OwnedModelList<uiSelectionModel> {
public:
    uiSelectionList();

    // The empty list's text: 3.8 mm, as the import dialog's other texts.
    static constexpr float kEmptyTextMm = 3.8f;
};

class SelectionView : public SelectableListViewOf<uiSelectionList> {
public:
    explicit SelectionView(QWidget* parent = nullptr) : SelectableListViewOf(parent, kScrollBarMm) {}

private:
    static constexpr float kScrollBarMm = 2.0f;
};

}  // namespace Tavrik
