// The import's source list; see selection_list.h.
#include "app/dialogs/selection_list.h"

#include "core/code_page.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// The alpha of 232 lets some of the black beneath show through, so the rows look slightly darker
// than these values.
constexpr Rgba kRowFill{75, 73, 59, 232};
constexpr Rgba kNameColour{255, 255, 255, 232};
constexpr Rgba kEmptyTextColour{200, 200, 200, 255};
constexpr Rgba kUnderRows{0, 0, 0, 255};

void Fill(Canvas& canvas, const Rgba& colour) { canvas.SetFillColor(colour.r, colour.g, colour.b, colour.a); }

}  // namespace

// The pool's callbacks hold `this`, so the model has to stay at one address for as long as its
// packs exist.
uiSelectionModel::uiSelectionModel(uiList& list)
    : list_(list),
      packs_([this](std::uint32_t row, uiView& view, Canvas& canvas) { PaintRow(row, view, canvas); },
             [this](std::uint32_t row) { OnRowTap(row); })
{
}

uiSelectionModel::~uiSelectionModel() = default;

uiPack* uiSelectionModel::AcquireRow(std::uint32_t index)
{
    // Returns null past the last row, so no pack is taken from the pool for a row that doesn't
    // exist.
    return index < rows.size() ? packs_.Acquire(index) : nullptr;
}

void uiSelectionModel::ReleaseRow(std::uint32_t, uiPack* pack) { packs_.Release(pack); }

// The height is the same for each row: at 0.25 mm per pixel, 8 mm give 32 pixels. The width is
// left untouched.
void uiSelectionModel::RowSize(std::uint32_t, float*, float* height) { *height = kRowMm / g_pixelSizeMm; }

void uiSelectionModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& frame = view.frame;
    if (index >= rows.size() || frame.Width() <= 0 || frame.Height() <= 0) return;
    const std::int32_t pointer = uiView::PointerState(view);
    // Selection is tested first, so a selected row keeps its colour under the pointer.
    Fill(canvas, IsSelected(static_cast<std::int32_t>(index))  ? kSelectedRowFill
                 : pointer == 1 || pointer == 2                 ? kPointerRowFill
                                                                : kRowFill);
    // The top pixel stays the list's: it parts the rows.
    const RectF filled{frame.left, frame.top + 1, frame.right, frame.bottom};
    canvas.DrawRect(filled.left, filled.top, filled.right, filled.bottom, Canvas::kFill);
    canvas.SetTextColor(kNameColour.r, kNameColour.g, kNameColour.b, kNameColour.a);
    // The font follows the filled height: a row of 32 pixels has 31 filled and gets a font size of
    // 15.5.
    canvas.SetFont(u"Consolas", filled.Height() / 2, false, false);
    canvas.DrawTextAligned(FromUtf8(rows[index].name), filled, 1, 2);
}

void uiSelectionModel::OnRowTap(std::uint32_t index)
{
    const uiHost* host = list_.Host();
    const std::uint32_t keys = host != nullptr ? host->KeyboardModifiers() : 0;
    // The modifier keys are read at the moment of the tap; without a host it counts as a plain
    // tap. The rows are passed along because the selection keeps no reference to them here.
    selection.Tap(rows, static_cast<std::int32_t>(index), (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0);
    if (uiHost* redraw = list_.Host()) redraw->redraw = 1;
}

uiSelectionList::uiSelectionList()
{
    // The base class constructor has already installed the framed white look; this assignment and
    // the one to `overlay` replace it, so they have to run after it, as they do in this body.
    background = [this](uiView& self, Canvas* canvas) {
        const RectF& frame = self.frame;
        // The host window does not erase what it held before: the translucent rows and the
        // empty list are drawn over opaque black, so that the picture is the same whatever that was.
        Fill(*canvas, kUnderRows);
        canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
        // With rows present only the black is painted. It remains visible in the one-pixel gap
        // that PaintRow leaves at the top of each row.
        if (Model().RowCount() > 0) return;
        // The empty list gets the row colour over the black, so its area matches the look of
        // unselected rows.
        Fill(*canvas, kRowFill);
        canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
        canvas->SetTextColor(kEmptyTextColour.r, kEmptyTextColour.g, kEmptyTextColour.b, kEmptyTextColour.a);
        canvas->SetFont(u"Consolas", kEmptyTextMm / g_pixelSizeMm, false, false);
        canvas->DrawTextAligned(u"没有数据", frame, 1, 2);
    };
    overlay = [](uiView& self, Canvas* canvas) {
        canvas->SetStrokeColor(0, 0, 0, 255);
        canvas->DrawRect(self.frame.left, self.frame.top, self.frame.right, self.frame.bottom, Canvas::kStroke);
    };
}

}  // namespace Tavrik
