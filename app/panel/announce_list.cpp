#include "app/panel/announce_list.h"

#include <string>

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr float kNameFontMm = 3.159f;
constexpr float kContentFontMm = 3.51f;
constexpr float kTimeFontMm = 2.808f;
// The line under the name lies this many name heights below the row's top.
constexpr float kNameBandHeights = 1.2f;

const char* KindSuffix(std::uint8_t kind)
{
    switch (kind) {
    case kKindPoint: return " (点）";
    case kKindLine: return " (线）";
    case kKindArea: return " (面）";
    default: return "";
    }
}

}  // namespace

// The name in a band as high as 1.2 names at the top, the text below it in one line, and the
// time of change in a band at the bottom as high as its own text.
void CAnnounceModel::PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas)
{
    const AnnounceRecord* record = records_.At(static_cast<int>(index));
    if (record == nullptr || cell.frame.Width() <= 0 || cell.frame.Height() <= 0) return;
    const OverlayRowFrame f = PaintOverlayRowCells(list_, cell, canvas, IsSelected(static_cast<std::int32_t>(index)),
                                                   record->id, kNameFontMm);
    const RectF& row = f.row;
    const std::u16string name = Utf16(record->name);
    const float nameHeight = canvas.MeasureText(0, 0, name).Height();
    const float nameBand = row.top + kNameBandHeights * nameHeight;
    canvas.DrawLine(f.split, nameBand, row.right, nameBand);
    DrawLeftCentred(canvas, name + Utf16(KindSuffix(record->kind)), f.textLeft, row.top, nameBand);

    canvas.SetFont(u"", MmToPixels(list_, kContentFontMm), false, false);
    DrawLeftCentred(canvas, Utf16(record->content), f.textLeft, nameBand, row.bottom - nameHeight);

    if (record->lastModified <= 0) return;
    canvas.SetFont(u"", MmToPixels(list_, kTimeFontMm), false, false);
    const std::u16string time = u"修改时间：" + Utf16(ChangeTime(record->lastModified));
    const float timeBand = row.bottom - canvas.MeasureText(0, 0, time).Height();
    canvas.DrawLine(f.split, timeBand, row.right, timeBand);
    DrawLeftCentred(canvas, time, f.textLeft, timeBand, row.bottom);
}

}  // namespace Tavrik
