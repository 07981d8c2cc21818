// The scroll bar: thumb, paging, dragging and row marks.
#include "ui/toolkit/ui_scroll_bar.h"

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

uiScrollBar::uiScrollBar(uiList* list) : list(list)
{
    Update();
    // The handlers capture nothing and get the bar from their argument; the cast holds because
    // they are installed on a scroll bar.
    OnClick = [](uiView& view, float x, float y) { static_cast<uiScrollBar&>(view).Page(x, y); };
    OnDrag = [](uiView& view, std::uint32_t phase, const uiDragData& drag) {
        static_cast<uiScrollBar&>(view).Drag(phase, drag);
    };
    OnPaint = [](uiView& view, Canvas* canvas) { static_cast<uiScrollBar&>(view).Paint(canvas); };
}

bool uiScrollBar::Vertical() const noexcept
{
    return list == nullptr || list->orientation == 0;
}

// Keeps a copy, so later changes to the caller's set show only after another call.
void uiScrollBar::SetMarkedRows(const std::set<std::uint32_t>& rows)
{
    if (&rows != &markedRows) {
        markedRows = rows;
    }
}

void uiScrollBar::Update()
{
    // Cleared first, so that every early return leaves no thumb, which turns painting, paging and
    // dragging into no-ops.
    thumbStart = thumbEnd = 0;
    if (list == nullptr || !(frame.Width() > 0) || !(frame.Height() > 0) || Host() == nullptr ||
        !(list->contentLength > 0)) {
        return;
    }
    const float length = Length();
    const float content = list->contentLength;
    if (length >= content) {
        return;
    }
    // The bar's own length stands in for the visible extent of the list. With a bar of 200,
    // content of 1000 and position 300, the thumb runs from 60 to (200 + 300) / 1000 * 200 = 100.
    float start = list->position / content * length;
    float end = (length + list->position) / content * length;
    const float minimum = kMinThumbMm / PixelSizeMm();
    // At 0.2 mm per pixel the minimum is 15 pixels. With a bar of 200, content of 10000 and
    // position 9800, the thumb would be 196 to 200; growing it gives an end of 211, so it is
    // pushed back to 185 to 200.
    if (end - start < minimum) {
        end = start + minimum;
        if (end >= length) {
            end = length;
            start = length - minimum;
        }
    }
    // Moved from bar-relative to frame coordinates, which is what Paint draws with and what Page
    // and Drag compare the pointer against.
    thumbStart = start + NearEdge();
    thumbEnd = end + NearEdge();
}

void uiScrollBar::Paint(Canvas* canvas)
{
    if (list == nullptr || !(list->contentLength > 0) || Host() == nullptr) {
        return;
    }
    Update();
    // Content that fits the bar leaves it wholly unpainted, track and marks included.
    if (!HasThumb()) {
        return;
    }
    canvas->SetFillColor(trackColor.r, trackColor.g, trackColor.b, trackColor.a);
    canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
    const float scale = PixelSizeMm();
    canvas->SetLineCap(1);  // flat
    canvas->SetStrokeWidth(thumbWidthMm / scale);
    canvas->SetStrokeColor(thumbColor.r, thumbColor.g, thumbColor.b, thumbColor.a);
    const bool vertical = Vertical();
    if (vertical) {
        const float x = (frame.left + frame.right) * 0.5f;
        canvas->DrawLine(x, thumbStart, x, thumbEnd);
    } else {
        const float y = (frame.top + frame.bottom) * 0.5f;
        canvas->DrawLine(thumbStart, y, thumbEnd, y);
    }
    if (markedRows.empty()) {
        return;
    }
    canvas->SetStrokeColor(markColor.r, markColor.g, markColor.b, markColor.a);
    canvas->SetStrokeWidth(markWidthMm / scale);
    const float length = Length();
    for (const std::uint32_t row : markedRows) {
        const float offset = row < list->rowOffsets.size() ? list->rowOffsets[row] : 0;
        // The same scale as the thumb: a row at 500 in content of 1000 is marked 100 along a bar
        // of 200. The division relies on the content length check at the top.
        const float p = offset * length / list->contentLength;
        if (vertical) {
            canvas->DrawLine(frame.left, frame.top + p, frame.right, frame.top + p);
        } else {
            canvas->DrawLine(frame.left + p, frame.top, frame.left + p, frame.bottom);
        }
    }
}

// Needs a list and a thumb, which Page and Drag check before calling. The thumb set here lasts
// until the next Update derives it from the list again.
void uiScrollBar::MoveThumbTo(float start)
{
    const float size = thumbEnd - thumbStart;
    thumbStart = start;
    thumbEnd = start + size;
    const float farEdge = NearEdge() + Length();
    if (thumbEnd > farEdge) {
        thumbEnd = farEdge;
        thumbStart = thumbEnd - size;
    }
    if (thumbStart < NearEdge()) {
        thumbStart = NearEdge();
        thumbEnd = thumbStart + size;
    }
    // The inverse of the start computed in Update: a thumb 60 along a bar of 200 with content of
    // 1000 scrolls to 300.
    list->ScrollTo((thumbStart - NearEdge()) * list->contentLength / Length(), false);
}

void uiScrollBar::Page(float x, float y)
{
    if (list == nullptr || !HasThumb() || !(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    const float size = thumbEnd - thumbStart;
    const float c = Vertical() ? y : x;
    float start = thumbStart;
    // With the thumb at 60 to 100, a tap at 150 moves it to 100 to 140; for content of 1000 on a
    // bar of 200 the list goes from 300 to 500. A tap on the thumb leaves the start as it is.
    if (c < thumbStart) {
        start -= size;
    } else if (c > thumbEnd) {
        start += size;
    }
    MoveThumbTo(start);
}

void uiScrollBar::Drag(std::uint32_t phase, const uiDragData& drag)
{
    if (list == nullptr || !HasThumb()) {
        return;
    }
    const bool vertical = Vertical();
    // The grab is decided once, at the start of the drag, and holds for its later reports even if
    // the pointer strays off the bar. A drag that starts elsewhere is ignored throughout.
    if (phase == 0) {
        const float along = vertical ? drag.start.y : drag.start.x;
        const float across = vertical ? drag.start.x : drag.start.y;
        const float low = vertical ? frame.left : frame.top;
        const float high = vertical ? frame.right : frame.bottom;
        dragging = low <= across && across <= high && thumbStart <= along && along <= thumbEnd;
    }
    if (dragging) {
        // Reports add up step by step, since each carries only the movement since the previous
        // one.
        const float delta = vertical ? drag.current.y - drag.previous.y : drag.current.x - drag.previous.x;
        MoveThumbTo(thumbStart + delta);
    }
    if (phase == 2) {
        dragging = false;
    }
}

}  // namespace Tavrik
