/*
 * Paints two kinds of row from one record list: a group header gets a filled band with its style
 * name, while another record goes through the shared PaintOverlayRow and may get its minimum scale
 * added at the right. The frame returned by PaintOverlayRow places that scale, so the shared
 * drawing comes first.
 */
#include "app/panel/correction_list.h"

#include <string>

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr Rgba kHeaderFill{75, 73, 59, 255};
constexpr float kHeaderFontMm = 5.616f;
constexpr float kHeaderIndentMm = 2.0f;

// A point with a label shows it after its style's name.
std::string StyleCellText(const CorrectionRecord& record)
{
    // labelStyle may be null, so it is tested before its text is read. A point of style "Rock"
    // with the label "3 m" gives "Rock(3 m)".
    if (record.kind == kKindPoint && record.labelStyle != nullptr && !record.labelStyle->text.empty())
        return record.styleName + "(" + record.labelStyle->text + ")";
    return record.styleName;
}

}  // namespace

void CCorrectionModel::PaintHeader(const std::string& name, const RectF& row, Canvas& canvas) const
{
    SetFill(canvas, kHeaderFill);
    canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFill);
    SetTextColour(canvas, list_.textColor);
    canvas.SetFont(u"", MmToPixels(list_, kHeaderFontMm), false, true);
    canvas.DrawTextAligned(Utf16(name), RectF{row.left + MmToPixels(list_, kHeaderIndentMm), row.top, row.right, row.bottom},
                           0, 2);
}

void CCorrectionModel::PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas)
{
    const CorrectionRecord* record = records_.At(static_cast<int>(index));
    if (record == nullptr) return;
    if (record->isGroupHeader) {
        PaintHeader(record->styleName, RectF{cell.frame.left, cell.frame.top + 1, cell.frame.right, cell.frame.bottom},
                    canvas);
        return;
    }
    const OverlayRowFrame f = PaintOverlayRow(list_, cell, canvas, IsSelected(static_cast<std::int32_t>(index)),
                                              record->id, StyleCellText(*record), record->lastModified);
    // The scale cell needs both a change time and a non-zero minScale; 25000 is drawn as
    // "1:25000".
    if (record->lastModified <= 0 || record->minScale == 0) return;
    const float scaleSplit = f.lowerTextEnd + MmToPixels(list_, 1.0f);
    canvas.DrawLine(scaleSplit, f.band, scaleSplit, f.row.bottom);
    canvas.DrawTextAligned(Utf16("1:" + std::to_string(record->minScale)),
                           RectF{scaleSplit, f.band, f.row.right, f.row.bottom}, 1, 2);
}

}  // namespace Tavrik
