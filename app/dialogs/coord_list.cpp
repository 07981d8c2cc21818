// The coordinate editor's vertex list; see coord_list.h.
#include "app/dialogs/coord_list.h"

#include "editing/coordinate_edit.h"
#include "editing/geometry_edit_state.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

namespace {

float Mm(float mm) { return mm / g_pixelSizeMm; }

}  // namespace

// Both callbacks capture this model, and list_ is only a reference: the model lives inside its
// list and must not be used beyond it.
CCoordModel::CCoordModel(CCoordList& list)
    : list_(list),
      packs_([this](std::uint32_t row, uiView& view, Canvas& canvas) { PaintRow(row, view, canvas); },
             [this](std::uint32_t row) { OnRowTap(row); })
{
}

CCoordModel::~CCoordModel() = default;

// The rows are the edited object's vertices themselves, not a copy, so the count follows each
// insertion or deletion at once.
std::int32_t CCoordModel::RowCount() { return static_cast<std::int32_t>(g_geometryEditState.vertices.size()); }

uiPack* CCoordModel::AcquireRow(std::uint32_t index)
{
    return index < static_cast<std::uint32_t>(RowCount()) ? packs_.Acquire(index) : nullptr;
}

void CCoordModel::ReleaseRow(std::uint32_t, uiPack* pack) { packs_.Release(pack); }

// Only the height is written; the width is left as the caller set it.
void CCoordModel::RowSize(std::uint32_t, float*, float* height) { *height = Mm(kRowMm); }

void CCoordModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& row = view.frame;
    // The index is checked again here because a vertex may have gone since the row was acquired.
    if (row.Width() <= 0 || row.Height() <= 0 || index >= g_geometryEditState.vertices.size()) return;
    const std::int32_t pointer = uiView::PointerState(view);
    // The selection tint takes precedence, so a selected row looks the same under the pointer.
    if (g_geometryEditState.selectedRows.count(static_cast<std::int32_t>(index)) != 0) {
        canvas.SetFillColor(51, 133, 255, 64);
        canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFill);
    } else if (pointer == 1 || pointer == 2) {
        canvas.SetFillColor(15, 134, 154, 64);
        canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFill);
    }
    std::u16string longitude, latitude;
    VertexTexts(g_geometryEditState.vertices[index], GetChartLibrary().Projection(), showDms, longitude, latitude);
    canvas.SetFont(u"", row.Height() / 2, false, false);
    canvas.SetTextColor(0, 0, 0, 255);
    const float width = row.Width();
    // Rows are numbered from 1. The digits are plain ASCII, so widening them character by
    // character is exact.
    const std::string number = std::to_string(index + 1);
    canvas.DrawTextAligned(std::u16string(number.begin(), number.end()),
                           {row.left, row.top, row.left + width * 0.2f, row.bottom}, 1, 2);
    // The columns take 20, 40 and 40 percent of the row: at 200 pixels they run 0 to 40, 40 to 120
    // and 120 to 200.
    canvas.DrawTextAligned(longitude, {row.left + width * 0.2f, row.top, row.left + width * 0.6f, row.bottom}, 0, 2);
    canvas.DrawTextAligned(latitude, {row.left + width * 0.6f, row.top, row.right, row.bottom}, 0, 2);
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(128, 128, 128, 255);
    canvas.DrawLine(row.left, row.bottom, row.right, row.bottom);
}

// A plain tap selects one row, Ctrl toggles it, Shift replaces the selection by the range from the
// anchor, and both keys add that range. Range taps leave a valid anchor in place: after a plain
// tap on row 2, Shift on 5 selects 2 to 5, and Shift on 3 then selects 2 to 3.
void CCoordModel::OnRowTap(std::uint32_t index)
{
    const uiHost* host = list_.Host();
    const std::uint32_t keys = host != nullptr ? host->KeyboardModifiers() : 0;
    const bool ctrl = (keys & uiHost::kControl) != 0;
    const bool shift = (keys & uiHost::kShift) != 0;
    const std::int32_t row = static_cast<std::int32_t>(index);
    const std::int32_t count = RowCount();
    std::set<std::int32_t>& selected = g_geometryEditState.selectedRows;
    const auto addRange = [&] {
        if (row >= count) return;
        // An anchor that was never set, or that lies past the end after vertices were removed,
        // falls back to the tapped row, which gives a range of one.
        if (anchorRow < 0 || anchorRow >= count) anchorRow = row;
        for (std::int32_t r = std::min(anchorRow, row); r <= std::max(anchorRow, row); ++r) selected.insert(r);
    };
    if (ctrl && shift) {
        addRange();
    } else if (ctrl) {
        if (row < count) {
            anchorRow = row;
            // erase returns 0 when the row was not selected, and only then is it inserted.
            if (!selected.erase(row)) selected.insert(row);
        }
    } else if (shift) {
        selected.clear();
        addRange();
    } else {
        selected.clear();
        if (row < count) {
            anchorRow = row;
            selected.insert(row);
        }
    }
    // The row is reported even when Ctrl has just deselected it, so a listener must not take it as
    // selected.
    if (list_.onRowChosen) list_.onRowChosen(row);
    if (uiHost* redraw = list_.Host()) redraw->redraw = 1;
}

CCoordList::CCoordList() : model_(*this)
{
    id = kViewId;
    SetFramedWhiteLook(*this);
}

// The model is a member and is destroyed only after this body, so it still exists while the view
// lets go of it.
CCoordList::~CCoordList() { DetachModel(*this); }

void CCoordList::SelectRow(std::int32_t row)
{
    // Adds to the selection without clearing it, and does nothing before a model is set or when no
    // object is being edited.
    if (model != nullptr && g_geometryEditState.active) g_geometryEditState.selectedRows.insert(row);
}

void CCoordView::CreateList()
{
    auto list = std::make_unique<CCoordList>();
    list->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    list->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    // The plain pointer is taken before the move, after which the host's root owns the list.
    list_ = list.get();
    Host().root.Adopt(std::move(list));
    list_->SetModel(&list_->Model());
    Host().Layout();
    StartTimer();
}

}  // namespace Tavrik
