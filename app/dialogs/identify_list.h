// The identify result list: one row per found object, followed by a row per attribute, drawn by
// the toolkit in the identify dialog's host window (CIdentifyView). The model keeps its own copy
// of the rows and the selection; a tap selects (Ctrl and Shift extend) and tells the list's
// owner which row was tapped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/dialogs/selectable_list.h"
#include "editing/identify_hit.h"

namespace Tavrik {

class CIdentifyModel : public SelectableRowModel {
public:
    explicit CIdentifyModel(uiList& list) : SelectableRowModel(list) {}

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    void RowSize(std::uint32_t index, float* width, float* height) override;

    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas) override;

    std::vector<IdentifyRow> rows;

    // Row heights in millimetres.
    static constexpr float kObjectRowMm = 7.0f;
    static constexpr float kAttributeRowMm = 5.0f;

private:
    void RowTapped(std::int32_t index) override;
};

class CIdentifyList : public OwnedModelList<CIdentifyModel> {
public:
    // Called with the tapped row after the selection changed.
    std::function<void(std::int32_t row)> onRowSelected;
};

// The host window of the list.
class CIdentifyView : public SelectableListViewOf<CIdentifyList> {
public:
    explicit CIdentifyView(QWidget* parent = nullptr) : SelectableListViewOf(parent, kScrollBarMm) {}

private:
    static constexpr float kScrollBarMm = 1.5f;
};

}  // namespace Tavrik
