/*
 * Paints the rows of the overlay lists and ties a list to the model it owns. PaintOverlayRow first
 * calls PaintOverlayRowCells for the fill, the separator and the id, then adds the title and the
 * time. It relies on the stroke, font and text colour which that call leaves set on the canvas, so
 * the order matters. The returned OverlayRowFrame tells the caller where the cells and the lower
 * text ended up.
 */
#include "app/panel/overlay_list.h"

#include <ctime>

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr float kTitleFontMm = 3.51f;
constexpr float kTimeFontMm = 2.808f;
// The id cell ends at this share of the width; the two text bands meet at this share of the height.
constexpr float kIdCellEnd = 0.2f;
constexpr float kBandSplit = 0.6f;

}  // namespace

std::string ChangeTime(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    char text[128] = {};
    // strftime returns 0 when the result does not fit and leaves the buffer unspecified, so that
    // case gives an empty string.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0 ? std::string(text) : std::string();
}

void DrawLeftCentred(Canvas& canvas, std::u16string_view text, float left, float top, float bottom)
{
    // The box has no width: only its left edge places the text.
    canvas.DrawTextAligned(text, RectF{left, top, left, bottom}, 0, 2);
}

COverlayList::~COverlayList()
{
    // ownedModel_ is destroyed right after this body but before the uiList base, so the base must
    // be left without rows or a model pointer.
    ReleaseRows();
    model = nullptr;
}

void COverlayList::Own(std::unique_ptr<RowPoolModel> listModel)
{
    ownedModel_ = std::move(listModel);
    SetModel(ownedModel_.get());
}

uiView* COverlayList::HitTest(float x, float y, const uiPredicate& predicate)
{
    // With the frame's top at 100, a position of 50 and a content length of 300, y = 349 gives 299
    // and is passed on, while y = 350 gives 300 and misses.
    if (y - frame.top + position >= contentLength) return nullptr;
    return uiList::HitTest(x, y, predicate);
}

OverlayRowFrame PaintOverlayRowCells(const COverlayList& list, const uiView& cell, Canvas& canvas, bool selected,
                                     std::int32_t id, float idFontMm)
{
    OverlayRowFrame f;
    f.row = RectF{cell.frame.left, cell.frame.top + 1, cell.frame.right, cell.frame.bottom};
    const RectF& row = f.row;
    const float mm = MmToPixels(list, 1.0f);
    // Selection wins over hover.
    const Rgba& fill = selected ? list.selectedColor : IsHoveredOrPressed(cell) ? list.hoverColor : list.rowColor;
    SetFill(canvas, fill);
    canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFill);

    canvas.SetStrokeWidth(1.0f);
    SetStroke(canvas, list.lineColor);
    // A row 200 pixels wide starting at 10 splits at 10 + 0.2 * 200 = 50; at 4 pixels per
    // millimetre its texts start at 54.
    f.split = row.left + kIdCellEnd * row.Width();
    canvas.DrawLine(f.split, row.top + mm, f.split, row.bottom - mm);
    f.textLeft = f.split + kCellIndentMm * mm;

    SetTextColour(canvas, list.textColor);
    canvas.SetFont(u"", idFontMm * mm, false, false);
    DrawLeftCentred(canvas, Utf16(std::to_string(id)), row.left + kCellIndentMm * mm, row.top, row.bottom);
    return f;
}

OverlayRowFrame PaintOverlayRow(const COverlayList& list, const uiView& cell, Canvas& canvas, bool selected,
                                std::int32_t id, const std::string& title, std::int64_t lastModified)
{
    OverlayRowFrame f = PaintOverlayRowCells(list, cell, canvas, selected, id, kTitleFontMm);
    const RectF& row = f.row;
    f.band = row.top + kBandSplit * row.Height();
    canvas.DrawLine(f.split, f.band, row.right, f.band);
    DrawLeftCentred(canvas, Utf16(title), f.textLeft, row.top, f.band);
    // Without a time the lower band stays empty and its text ends where it would have started.
    f.lowerTextEnd = f.textLeft;
    if (lastModified <= 0) return f;
    canvas.SetFont(u"", kTimeFontMm * MmToPixels(list, 1.0f), false, false);
    const std::u16string time = u"修改时间：" + Utf16(ChangeTime(lastModified));
    DrawLeftCentred(canvas, time, f.textLeft, f.band, row.bottom);
    f.lowerTextEnd = f.textLeft + canvas.MeasureText(0, 0, time).Width();
    return f;
}

}  // namespace Tavrik
