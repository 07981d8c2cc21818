// The auxiliary-chart layer list; see dataset_list.h.
#include "app/dialogs/dataset_list.h"

#include "core/code_page.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kHiddenIcon = 186;

float Mm(float mm) { return mm / g_pixelSizeMm; }

std::u16string Text(const std::string& utf8) { return FromUtf8(utf8); }

// A scale of 0 is shown as a dash, while 50000 becomes "1:50000".
std::u16string ScaleText(std::int32_t scale) { return scale == 0 ? u"-" : Text("1:" + std::to_string(scale)); }

}  // namespace

// Only the height is set; the width stays as the caller passed it.
void CDatasetModel::RowSize(std::uint32_t, float*, float* height) { *height = Mm(kRowMm); }

bool CDatasetModel::IsSelected(std::int32_t index) const
{
    // The range test has to come first, because it protects rows[index]. A row with id -1 counts
    // as unselected even when the selection holds its index.
    if (index < 0 || index >= static_cast<std::int32_t>(rows.size()) || rows[index].id == -1) return false;
    return selection.IsSelected(index);
}

void CDatasetModel::SetSelected(std::int32_t index, bool on)
{
    // Same guard as in IsSelected, so an index that could never be reported as selected is not
    // added here either.
    if (index < 0 || index >= static_cast<std::int32_t>(rows.size()) || rows[index].id == -1) return;
    if (on)
        selection.rows.insert(index);
    else
        selection.rows.erase(index);
}

std::vector<DatasetRecord> CDatasetModel::SelectedRows() const
{
    std::vector<DatasetRecord> selected;
    // Walking the rows instead of the selection gives row order and drops indices that IsSelected
    // rejects.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (IsSelected(static_cast<std::int32_t>(i))) selected.push_back(rows[i]);
    return selected;
}

std::set<std::int32_t> CDatasetModel::SelectedIds() const
{
    std::set<std::int32_t> ids;
    // Rows sharing an id collapse into one entry, so the set can be smaller than the number of
    // selected rows.
    for (const DatasetRecord& row : SelectedRows()) ids.insert(row.id);
    return ids;
}

void CDatasetModel::Replace(std::vector<DatasetRecord> newRows)
{
    rows = std::move(newRows);
    // The selection holds row indices, not ids; kept across the swap, they would mark unrelated
    // new records.
    selection.rows.clear();
}

void CDatasetModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& frame = view.frame;
    if (index >= rows.size() || frame.Width() <= 0 || frame.Height() <= 0) return;
    const DatasetRecord& row = rows[index];
    const std::int32_t pointer = uiView::PointerState(view);
    // Selection wins over the pointer colour, so a selected row looks the same while the pointer
    // acts on it.
    const Rgba fill = IsSelected(static_cast<std::int32_t>(index)) ? kSelectedRowFill
                      : pointer == 1 || pointer == 2                 ? kPointerRowFill
                                                                     : Rgba{255, 255, 255, 255};
    canvas.SetFillColor(fill.r, fill.g, fill.b, fill.a);
    canvas.SetStrokeColor(0, 0, 0, 255);
    canvas.SetStrokeWidth(1);
    canvas.DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFillAndStroke);
    canvas.SetTextColor(0, 0, 0, 255);
    canvas.SetFont(u"Consolas", frame.Height() * 0.6f, false, false);
    const float l = frame.left, t = frame.top, r = frame.right, b = frame.bottom, w = frame.Width();
    // Column borders are fractions of the row width: a row from 0 to 200 gets lines at 20, 120,
    // 140 and 190. ym splits the scale column into the minimum above and the maximum below.
    const float x1 = l + 0.1f * w, x2 = l + 0.6f * w, x3 = l + 0.7f * w, x4 = l + 0.95f * w, ym = (t + b) / 2;
    for (const float x : {x1, x2, x3, x4}) canvas.DrawLine(x, t + Mm(1), x, b - Mm(1));
    canvas.DrawLine(x3 + Mm(1), ym, x4 - Mm(1), ym);
    canvas.DrawTextAligned(Text(std::to_string(row.id)), {l, t, x1, b}, 1, 2);
    canvas.DrawTextAligned(Text(row.name), {x1, t, x2, b}, 1, 2);
    canvas.DrawTextAligned(Text(row.geometry), {x2, t, x3, b}, 1, 2);
    canvas.DrawTextAligned(ScaleText(row.minScale), {x3, t, x4, ym}, 1, 2);
    canvas.DrawTextAligned(ScaleText(row.maxScale), {x3, ym, x4, b}, 1, 2);
    if (!row.hidden) return;
    const Image* eye = icons_.Get(kHiddenIcon, u"PNG");
    // The height is the divisor two lines down, so an image without height is left out.
    if (eye == nullptr || eye->Height() <= 0) return;
    const float height = Mm(6);
    // Scales the width with the height to keep the proportions: at 30 pixels high, a 64 by 32
    // image is 60 wide.
    const float width = static_cast<float>(eye->Width()) * height / static_cast<float>(eye->Height());
    canvas.DrawImage(*eye, {r - width, ym - height / 2, r, ym + height / 2},
                     {0, 0, static_cast<float>(eye->Width()), static_cast<float>(eye->Height())}, 1.0f);
}

void CDatasetModel::RowTapped(std::int32_t index)
{
    // The cast holds only while the model belongs to a CDatasetList, as it does inside
    // OwnedModelList<CDatasetModel>.
    auto& list = static_cast<CDatasetList&>(List());
    // Calling an empty std::function throws, hence the test for lists whose owner set no handler.
    if (list.onRowTap) list.onRowTap(index);
}

}  // namespace Tavrik
