// The identify result list; see identify_list.h.
#include "app/dialogs/identify_list.h"

#include <algorithm>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

namespace {

// Object rows are grey and attribute rows white, so each object's block of attributes stands out;
// both give way to the selected and pointer fills.
constexpr Rgba kObjectFill{200, 200, 200, 255};
constexpr Rgba kAttributeFill{255, 255, 255, 255};
// Icons of the three geometry kinds and the mark of a hidden object, by resource id.
constexpr std::int32_t kKindIcons[] = {182, 183, 184};
constexpr std::int32_t kHiddenIcon = 186;
constexpr float kObjectFontMm = 4.563f;
constexpr float kAttributeFontMm = 3.51f;
// Where the attribute column divides name from value, as a fraction of the width.
constexpr float kDividerFraction = 0.6f;

// Converts millimetres to canvas pixels. g_pixelSizeMm is the size of one pixel, so at 0.25 mm a
// length of 5 mm becomes 20 pixels.
float Mm(float mm) { return mm / g_pixelSizeMm; }

void Fill(Canvas& canvas, const Rgba& colour)
{
    canvas.SetFillColor(colour.r, colour.g, colour.b, colour.a);
}

// Draws `image` `heightMm` high with its aspect kept, its left (or right) edge at `x`, centred on
// the row; returns its right edge.
float DrawIcon(Canvas& canvas, const Image& image, float x, bool alignRight, float heightMm, const RectF& row)
{
    const float height = Mm(heightMm);
    // Keeps the image's proportions: at a height of 20 pixels a 48 x 32 icon becomes 30 pixels
    // wide. An image without height gets width 0 instead of a division by zero.
    const float width = image.Height() > 0 ? height * image.Width() / image.Height() : 0;
    const float left = alignRight ? x - width : x;
    const float top = (row.top + row.bottom - height) / 2;
    canvas.DrawImage(image, {left, top, left + width, top + height},
                     {0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())}, 1.0f);
    return left + width;
}

}  // namespace

// Sets only the height; the width parameter is left untouched. An index past the rows gets the
// attribute height.
void CIdentifyModel::RowSize(std::uint32_t index, float*, float* height)
{
    const bool objectRow = index < rows.size() && rows[index].objectRow != 0;
    *height = Mm(objectRow ? kObjectRowMm : kAttributeRowMm);
}

void CIdentifyModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& row = view.frame;
    // `rows` is public and can change while a pack still shows an older index, so the index is
    // checked at each paint.
    if (index >= rows.size() || row.Width() <= 0 || row.Height() <= 0) return;
    const IdentifyRow& data = rows[index];
    const bool selected = selection.IsSelected(static_cast<std::int32_t>(index));
    const std::int32_t pointer = uiView::PointerState(view);
    // Pointer states 1 and 2 share one fill, and a selected row keeps its selection fill under
    // either.
    const bool hovered = pointer == 1 || pointer == 2;
    canvas.SetStrokeColor(0, 0, 0, 255);
    canvas.SetStrokeWidth(1);
    canvas.SetTextColor(0, 0, 0, 255);
    if (data.objectRow) {
        // Kinds count from 1 while the table counts from 0: kind 1 takes icon 182, kind 3 icon
        // 184. Any other kind returns before the fill, so such a row gets no background, frame or
        // text, and neither does one whose icon can't be loaded.
        if (data.kind < 1 || data.kind > 3) return;
        const Image* icon = icons_.Get(kKindIcons[data.kind - 1], u"PNG");
        if (icon == nullptr) return;
        Fill(canvas, selected ? kSelectedRowFill : hovered ? kPointerRowFill : kObjectFill);
        canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFillAndStroke);
        // The icon's width depends on its proportions, so the text starts 2 mm after the right
        // edge that DrawIcon returns.
        const float textLeft = DrawIcon(canvas, *icon, row.left + Mm(2), false, 5, row) + Mm(2);
        if (data.hidden) {
            if (const Image* hidden = icons_.Get(kHiddenIcon, u"PNG")) DrawIcon(canvas, *hidden, row.right, true, 6, row);
        }
        canvas.SetFont(u"", Mm(kObjectFontMm), false, true);
        canvas.DrawTextAligned(data.text, {textLeft, row.top, row.right, row.bottom}, 0, 2);
        return;
    }
    Fill(canvas, selected ? kSelectedRowFill : hovered ? kPointerRowFill : kAttributeFill);
    canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFillAndStroke);
    // On a row 200 pixels wide starting at 0 the divider stands at 120. The name's box ends there
    // and the value's begins 1 mm after it.
    const float divider = row.left + row.Width() * kDividerFraction;
    canvas.DrawLine(divider, row.top + Mm(1), divider, row.bottom - Mm(1));
    canvas.SetFont(u"", Mm(kAttributeFontMm), false, false);
    canvas.DrawTextAligned(data.text, {row.left + Mm(1), row.top, divider, row.bottom}, 0, 2);
    canvas.DrawTextAligned(data.value, {divider + Mm(1), row.top, row.right, row.bottom}, 0, 2);
}

void CIdentifyModel::RowTapped(std::int32_t index)
{
    // The cast holds because CIdentifyList builds this model with itself as the list; over another
    // kind of uiList it would be undefined behaviour. The callback is optional, and calling an
    // empty std::function would throw.
    auto& list = static_cast<CIdentifyList&>(List());
    if (list.onRowSelected) list.onRowSelected(index);
}

}  // namespace Tavrik
