// The style pickers' lists; see style_lists.h.
#include "app/dialogs/style_lists.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/style_sample.h"
#include "app/panel/name_view.h"
#include "core/code_page.h"
#include "presentation/presentation_library.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik {

namespace {

constexpr std::uint32_t kScrollBarId = 13;

// Millimetres to pixels: 2 mm at 0.25 mm per pixel are 8 pixels.
float Mm(float mm) { return mm / g_pixelSizeMm; }

// The one place where kind and index are checked: an unknown kind, a negative index and one past
// the end all give null, which the callers treat as nothing to draw. The style still belongs to
// its list, so the pointer shouldn't be kept.
const CompositeStyle* StyleAt(std::uint8_t kind, std::int32_t index)
{
    const CompositeStyleList* styles = StylesOfKind(kind);
    if (styles == nullptr || index < 0 || static_cast<std::size_t>(index) >= styles->entries.size()) return nullptr;
    return styles->entries[static_cast<std::size_t>(index)].get();
}

// The list fills the host; a scroll bar runs along its right edge.
void FillHost(HostWindow& window, std::unique_ptr<uiList> list)
{
    uiHost& host = window.Host();
    // Taken before the list is moved into the host, because the scroll bar needs the pointer
    // afterwards.
    uiList* raw = list.get();
    list->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    list->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    host.root.Adopt(std::move(list));
    if (host.FindView(kScrollBarId) == nullptr) {
        auto bar = std::make_unique<uiScrollBar>(raw);
        bar->id = kScrollBarId;
        bar->SetX(uiRule::Relative(1, 1, 0)).SetWidth(uiRule::Fixed(kUnitMm, 1.5f));
        bar->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        host.root.Adopt(std::move(bar));
    }
    host.Layout();
    window.StartTimer();
}

// Selection wins over the pointer. The fill colour is set only in these two cases, so the
// rectangle is drawn under the same condition; otherwise it would use whatever colour the canvas
// last had. The line along the bottom edge parts the rows in any case.
void FillRow(Canvas& canvas, const RectF& row, bool selected, bool hovered)
{
    if (selected) {
        canvas.SetFillColor(51, 133, 255, 64);
    } else if (hovered) {
        canvas.SetFillColor(15, 134, 154, 64);
    }
    if (selected || hovered) canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFill);
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(128, 128, 128, 255);
    canvas.DrawLine(row.left, row.bottom, row.right, row.bottom);
}

}  // namespace

// Uses the pool's builder form because a row here has several views: the pack's root, which paints
// the background and takes the tap, with the caption and the sample inside it.
CSymbolModel::CSymbolModel(CSymbolList& list, std::uint8_t kind)
    : kind(kind), list_(list), packs_([this](uiPack& pack, const RowPackPool::RowOfPack& row) { BuildRow(pack, row); })
{
}

void CSymbolModel::BuildRow(uiPack& pack, const RowPackPool::RowOfPack& row)
{
    pack.root.OnPaint = [this, row](uiView& view, Canvas* canvas) {
        if (canvas != nullptr) PaintRow(row(), view, *canvas);
    };
    // The row is looked up when the tap arrives, since the pack may by then show another row than
    // the one it was built for.
    pack.root.OnClick = [this, row](uiView&, float, float) {
        selectedIndex = static_cast<std::int32_t>(row());
        if (uiHost* host = list_.Host()) host->redraw = 1;
    };
    auto caption = std::make_unique<NameView>();
    caption->OnPaint = [this, row](uiView& view, Canvas* canvas) {
        if (canvas != nullptr) PaintCaption(row(), view, *canvas);
    };
    // The sample: from beside the caption to 1 mm before the row's right edge, the row's height.
    auto sample = std::make_unique<uiView>();
    sample->id = kSampleViewId;
    // The left edge is tied to the caption through NameView::kViewId, so the caption has to be in
    // the same pack.
    sample->SetX(uiRule::Relative(0, 1, NameView::kViewId, kUnitMm, kSampleGapMm));
    sample->SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -kSampleGapMm));
    sample->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    sample->OnPaint = [this, row](uiView& view, Canvas* canvas) {
        if (canvas != nullptr) PaintSample(row(), view, *canvas);
    };
    pack.root.Adopt(std::move(caption));
    pack.root.Adopt(std::move(sample));
}

std::int32_t CSymbolModel::RowCount()
{
    const CompositeStyleList* styles = StylesOfKind(kind);
    return styles != nullptr ? static_cast<std::int32_t>(styles->entries.size()) : 0;
}

uiPack* CSymbolModel::AcquireRow(std::uint32_t index)
{
    // Also refuses an index whose list entry is a null pointer, so a pack is handed out only for a
    // style that can be drawn.
    if (StyleAt(kind, static_cast<std::int32_t>(index)) == nullptr) return nullptr;
    return packs_.Acquire(index);
}

void CSymbolModel::ReleaseRow(std::uint32_t, uiPack* pack) { packs_.Release(pack); }

void CSymbolModel::RowSize(std::uint32_t index, float*, float* height)
{
    // Line and area samples have fixed row heights; the rest are sized by the symbol itself.
    if (kind == 2) {
        *height = Mm(kLineRowMm);
        return;
    }
    if (kind == 3) {
        *height = Mm(kAreaRowMm);
        return;
    }
    *height = Mm(kPointRowMinMm);
    const CompositeStyle* style = StyleAt(kind, static_cast<std::int32_t>(index));
    IntRect box;
    // A symbol reaching from -20 to 30 is 50 pixels high; with 2 mm of margin at 0.25 mm per pixel
    // the row needs 58, unless the minimum is larger. If the renderer isn't ready or the symbol
    // has no box, the minimum stays.
    if (style != nullptr && renderer_.Refresh() && PointSymbolsBox(renderer_, style->instructions, box))
        *height = std::max(*height, static_cast<float>(box.maxY - box.minY) + Mm(2));
}

void CSymbolModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& row = view.frame;
    if (row.Width() <= 0 || row.Height() <= 0 || StyleAt(kind, static_cast<std::int32_t>(index)) == nullptr) return;
    const std::int32_t pointer = uiView::PointerState(view);
    FillRow(canvas, row, static_cast<std::int32_t>(index) == selectedIndex, pointer == 1 || pointer == 2);
}

void CSymbolModel::PaintCaption(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& caption = view.frame;
    const CompositeStyle* style = StyleAt(kind, static_cast<std::int32_t>(index));
    if (caption.Width() <= 0 || caption.Height() <= 0 || style == nullptr) return;
    canvas.SetTextColor(0, 0, 0, 255);
    canvas.SetFont(u"", Mm(kCaptionFontMm), false, false);
    canvas.DrawTextAligned(FromUtf8(style->name), caption, 0, 2);
}

void CSymbolModel::PaintSample(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& sample = view.frame;
    const CompositeStyle* style = StyleAt(kind, static_cast<std::int32_t>(index));
    // When the renderer can't be refreshed only the sample is left out; the row's background and
    // caption don't depend on it.
    if (sample.Width() <= 0 || sample.Height() <= 0 || style == nullptr || !renderer_.Refresh()) return;
    DrawStyleSample(renderer_, canvas, kind, style->instructions, sample);
}

// The model receives a list that is still being constructed. That works because its constructor
// merely stores the reference and calls nothing on it.
CSymbolList::CSymbolList(std::uint8_t kind) : model_(*this, kind)
{
    id = kViewId;
    SetFramedWhiteLook(*this);
}

CSymbolList::~CSymbolList() { DetachModel(*this); }

void CSymbolView::CreateList(std::uint8_t kind)
{
    auto list = std::make_unique<CSymbolList>(kind);
    list_ = list.get();
    FillHost(*this, std::move(list));
    // Attached after FillHost, which has laid out the host, so the list has its place before its
    // rows are requested.
    list_->SetModel(&list_->Model());
}

CStyleModel::~CStyleModel() = default;

// Derived from the list's present width, so cells built earlier no longer fit once the width
// changes; see CPointStyleView::resizeEvent.
float CStyleModel::CellWidth() const { return list_.CrossExtent() / kCellsPerRow; }

uiPack* CStyleModel::AcquireRow(std::uint32_t index)
{
    // The whole grid is a single list row, so only index 0 exists and one pack holds all the
    // cells. Unlike the pooled rows it is built anew on each request.
    if (index != 0 || g_presentationLibrary == nullptr || !renderer_.Refresh()) return nullptr;
    const float cell = CellWidth();
    const float height = cell + Mm(kNameBandMm);
    grid_ = std::make_unique<uiPack>();
    const std::int32_t count = static_cast<std::int32_t>(g_pointStyles.entries.size());
    for (std::int32_t i = 0; i < count; ++i) {
        auto view = std::make_unique<uiView>();
        view->id = static_cast<std::uint32_t>(i + 1);
        view->SetX(uiRule::Relative(0, 0, 0, kUnitPixels, (i % kCellsPerRow) * cell)).SetWidth(uiRule::Fixed(kUnitPixels, cell));
        view->SetY(uiRule::Relative(0, 0, 0, kUnitPixels, (i / kCellsPerRow) * height)).SetHeight(uiRule::Fixed(kUnitPixels, height));
        view->OnPaint = [this, i](uiView& self, Canvas* canvas) {
            if (canvas != nullptr) PaintCell(i, self, *canvas);
        };
        // The index can be captured by value, because a cell of the grid shows the same style for
        // its whole life. The list is used again after onChosen, so that callback must not destroy
        // it.
        view->OnClick = [this, i](uiView&, float, float) {
            selectedIndex = i;
            if (list_.onChosen) list_.onChosen(i);
            if (uiHost* host = list_.Host()) host->redraw = 1;
        };
        grid_->root.Adopt(std::move(view));
    }
    return grid_.get();
}

void CStyleModel::ReleaseRow(std::uint32_t, uiPack* pack)
{
    // Only the current grid is destroyed; any other pointer is ignored.
    if (pack == grid_.get()) grid_.reset();
}

void CStyleModel::RowSize(std::uint32_t, float*, float* height)
{
    // Rounds up so that a partly filled last line counts: 9 styles at 4 per row give (9 + 3) / 4 =
    // 3 lines. The cell height has to match the one in AcquireRow, or the list's extent and the
    // grid would disagree.
    const std::int32_t rows =
        (static_cast<std::int32_t>(g_pointStyles.entries.size()) + kCellsPerRow - 1) / kCellsPerRow;
    *height = rows * (CellWidth() + Mm(kNameBandMm));
}

void CStyleModel::PaintCell(std::int32_t index, uiView& view, Canvas& canvas)
{
    const RectF& f = view.frame;
    const CompositeStyle* style = StyleAt(1, index);
    if (f.Width() <= 0 || f.Height() <= 0 || style == nullptr || !renderer_.Refresh()) return;
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(192, 192, 192, 255);
    canvas.DrawRect(f.left, f.top, f.right, f.bottom, Canvas::kStroke);
    // A twelfth of the width, at least one pixel: a cell 120 pixels wide gets a margin of 10
    // around its white field.
    const float inset = std::max(1.0f, f.Width() / 12);
    canvas.SetFillColor(255, 255, 255, 255);
    canvas.DrawRect(f.left + inset, f.top + inset, f.right - inset, f.bottom - inset, Canvas::kFill);
    const std::int32_t pointer = uiView::PointerState(view);
    if (pointer == 1 || pointer == 2) {
        // State 1 gets the lighter grey and state 2 the darker one. Both are half transparent, and
        // the symbol and name are drawn later, so they stay clear of the shade.
        const std::uint8_t shade = pointer == 1 ? 156 : 64;
        canvas.SetFillColor(shade, shade, shade, 128);
        canvas.DrawRect(f.left, f.top, f.right, f.bottom, Canvas::kFill);
    }
    if (index == selectedIndex) {
        canvas.SetStrokeColor(30, 30, 200, 255);
        // Drawn one pixel inside the cell, so the grey border remains visible around the blue
        // frame.
        canvas.DrawRect(f.left + 1, f.top + 1, f.right - 1, f.bottom - 1, Canvas::kStroke);
    }
    canvas.SetTextColor(0, 0, 0, 255);
    IntRect box;
    renderer_.BeginDraw(&canvas);
    const bool symbols = PointSymbolsBox(renderer_, style->instructions, box);
    const float textHeight = canvas.MeasureText(0, 0, u"汉字").Height();
    // Centres the symbol in the space above the name: for a cell from 0 to 120 and a text height
    // of 16 the centre is at (120 - 16 - 2 + 0) / 2 = 51.
    if (symbols) DrawPointSymbols(renderer_, style->instructions, (f.left + f.right) / 2, (f.bottom - textHeight - 2 + f.top) / 2);
    renderer_.EndDraw();
    canvas.SetFont(u"", Mm(kNameFontMm), false, false);
    std::u16string name = FromUtf8(style->name);
    if (symbols) {
        // A name wider than the cell loses characters from its end, marked by "...".
        std::u16string kept = name;
        // `kept` holds the name without the dots, so each pass removes a real character: "ABCDE"
        // becomes "ABCD...", then "ABC...". The width is measured with the dots included, and the
        // loop ends at the latest when only they remain.
        while (!kept.empty() && canvas.MeasureText(0, 0, name).Width() > f.Width()) {
            kept.pop_back();
            name = kept + u"...";
        }
        canvas.DrawTextAligned(name, {f.left, f.bottom - textHeight - 5, f.right, f.bottom - 5}, 1, 2);
    } else {
        // Without a symbol the name gets the whole cell and isn't shortened.
        canvas.DrawTextAligned(name, {f.left, f.top, f.right, f.bottom}, 1, 1);
    }
}

void CPointStyleView::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size first; the reload then rebuilds the grid, whose cells
    // have fixed pixel widths. A resize can arrive before CreateList, when there is no list yet.
    HostWindow::resizeEvent(event);
    if (list_ != nullptr) list_->Reload();
}

CStyleList::CStyleList() : model_(*this)
{
    id = kViewId;
    SetFramedWhiteLook(*this);
    // The grid has a scroll bar of its own.
    indicatorColor = Rgba{0, 0, 0, 0};
}

CStyleList::~CStyleList() { DetachModel(*this); }

void CPointStyleView::CreateList()
{
    auto list = std::make_unique<CStyleList>();
    list_ = list.get();
    FillHost(*this, std::move(list));
    // FillHost has already run the layout, so the width that CellWidth divides is known when the
    // grid is first built.
    list_->SetModel(&list_->Model());
}

}  // namespace Tavrik
