/*
 * Draws the chart rows and ties them to the checks, which are stored by chart name. Refresh
 * rebuilds the rows and then prunes the checks against them; after that painting, row keys and
 * IsSelected read the same row vector by index, so they first test the index against its current
 * size. A tap is only passed on to the list's onRowTap callback, and CheckedCharts lets other code
 * read the checks through the panel.
 */
#include "app/panel/cell_list.h"

#include "app/panel/panel_view_ids.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// The row's fields: number and name left of 40% of the width, the compilation scale up to 70%,
// the display scale range beyond.
constexpr float kNameFieldEnd = 0.4f;
constexpr float kScaleFieldEnd = 0.7f;
constexpr float kNameIndentMm = 8.0f;
constexpr float kNumberIndentMm = 1.0f;
constexpr float kFieldMarginMm = 1.0f;
constexpr float kNameFontMm = 3.51f;
constexpr float kSmallFontMm = 2.808f;

std::u16string ScaleText(std::int32_t scale) { return Utf16("1 : " + std::to_string(scale)); }

// A limit of 0 is shown as a dash, while 50000 becomes "1 : 50000".
std::u16string DisplayScaleText(std::int32_t scale) { return scale == 0 ? u"-" : ScaleText(scale); }

}  // namespace

void CCellModel::Refresh(const ChartLibrary& library, const WorkspaceSession& session)
{
    rows = BuildChartListRows(library, session);
    selection.Prune(rows);
}

bool CCellModel::IsSelected(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < rows.size() &&
           selection.IsSelected(rows[static_cast<std::size_t>(index)].name);
}

void CCellModel::RowSize(std::uint32_t, float*, float* height) { *height = MmToPixels(list_, CCellList::kRowHeightMm); }

// Joins what PaintRow takes from the row, the list's colours, the millimetre size and the cell's
// state. Anything new that PaintRow draws from belongs here too, or two different looks would
// share one key. The index counts because the row number is painted.
std::string CCellModel::RowKey(std::uint32_t index, const uiView& cell)
{
    if (index >= rows.size()) return {};
    const ChartListRow& row = rows[index];
    const CCellList& list = list_;
    std::string key = row.name;
    AppendToKey(key, index);
    for (const std::int32_t scale : {row.scale, row.scaleMin, row.scaleMax}) AppendToKey(key, scale);
    for (const Rgba& colour : {list.textColor, list.backgroundColor, list.hoverColor, list.selectedColor, list.lineColor})
        AppendToKey(key, colour);
    AppendToKey(key, MmToPixels(list, 1.0f));
    const bool selected = IsSelected(static_cast<std::int32_t>(index));
    const bool hovered = IsHoveredOrPressed(cell);
    AppendToKey(key, selected);
    AppendToKey(key, hovered);
    return key;
}

void CCellModel::PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas)
{
    if (index >= rows.size()) return;
    const ChartListRow& row = rows[index];
    const CCellList& list = list_;
    const RectF& f = cell.frame;
    const float w = f.Width();
    const float mm = MmToPixels(list, 1.0f);

    // The check outranks hovering, so a checked row keeps its colour while hovered or pressed.
    const Rgba& background = IsSelected(static_cast<std::int32_t>(index)) ? list.selectedColor
                             : IsHoveredOrPressed(cell)                    ? list.hoverColor
                                                                           : list.backgroundColor;
    SetFill(canvas, background);
    canvas.DrawRect(f.left, f.top + 1, f.right, f.bottom, Canvas::kFill);

    canvas.SetStrokeWidth(1.0f);
    canvas.SetLineCap(1);
    SetStroke(canvas, list.lineColor);
    // For a row from x = 0 to 300 the dividers stand at 120 and 210.
    const float nameEnd = f.left + kNameFieldEnd * w;
    const float scaleEnd = f.left + kScaleFieldEnd * w;
    const float middle = (f.top + 1 + f.bottom) / 2;
    canvas.DrawLine(nameEnd, f.top + 1 + mm, nameEnd, f.bottom - mm);
    canvas.DrawLine(scaleEnd, f.top + 1 + mm, scaleEnd, f.bottom - mm);
    canvas.DrawLine(scaleEnd + mm, middle, f.right - mm, middle);

    SetTextColour(canvas, list.textColor);
    canvas.SetFont(u"", kNameFontMm * mm, false, false);
    const RectF nameBox{f.left + kNameIndentMm * mm, f.top, nameEnd - kFieldMarginMm * mm, f.bottom};
    // The lambda measures in the font set just above, so SetFont has to come first or the name
    // would be fitted for another size.
    const std::u16string name = FitWithEllipsis(Utf16(row.name), nameBox.Width(), [&](const std::u16string& text) {
        return canvas.MeasureText(0, 0, text).Width();
    });
    canvas.DrawTextAligned(name, nameBox, 0, 2);

    canvas.SetFont(u"", kSmallFontMm * mm, false, false);
    canvas.DrawTextAligned(ScaleText(row.scale), RectF{nameEnd, f.top, scaleEnd, f.bottom}, 1, 2);
    canvas.DrawTextAligned(DisplayScaleText(row.scaleMin), RectF{scaleEnd, f.top, f.right, middle}, 1, 2);
    canvas.DrawTextAligned(DisplayScaleText(row.scaleMax), RectF{scaleEnd, middle, f.right, f.bottom}, 1, 2);
    canvas.DrawTextAligned(Utf16(std::to_string(index + 1)), RectF{f.left + kNumberIndentMm * mm, f.top, nameEnd, f.bottom},
                           0, 2);
}

void CCellModel::TapRow(std::uint32_t index)
{
    if (list_.onRowTap) list_.onRowTap(static_cast<std::int32_t>(index));
}

CCellList::CCellList() : model_(*this) { SetModel(&model_); }

CCellList::~CCellList()
{
    // model_ is destroyed before the uiList base, so the rows are released while it still exists
    // and the base is left with no pointer to it.
    ReleaseRows();
    model = nullptr;
}

const ChartSelection* CheckedCharts(uiHost& panelHost)
{
    // The pointer leads into the list's own model, so it must not be kept beyond the list's life.
    auto* list = dynamic_cast<CCellList*>(panelHost.FindView(kCellListId));
    return list != nullptr ? &list->Model().selection : nullptr;
}

}  // namespace Tavrik
