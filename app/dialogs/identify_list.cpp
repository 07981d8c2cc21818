// The identify result list; see identify_list.h.
#include "app/dialogs/identify_list.h"

#include <algorithm>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik {

namespace {

constexpr Rgba kSelectedFill{51, 133, 255, 232};
constexpr Rgba kHoverFill{15, 134, 154, 232};
constexpr Rgba kObjectFill{200, 200, 200, 255};
constexpr Rgba kAttributeFill{255, 255, 255, 255};
// Icons of the three geometry kinds and the mark of a hidden object, by resource id.
constexpr std::int32_t kKindIcons[] = {182, 183, 184};
constexpr std::int32_t kHiddenIcon = 186;
constexpr float kObjectFontMm = 4.563f;
constexpr float kAttributeFontMm = 3.51f;
// Where the attribute column divides name from value, as a fraction of the width.
constexpr float kDividerFraction = 0.6f;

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
    const float width = image.Height() > 0 ? height * image.Width() / image.Height() : 0;
    const float left = alignRight ? x - width : x;
    const float top = (row.top + row.bottom - height) / 2;
    canvas.DrawImage(image, {left, top, left + width, top + height},
                     {0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())}, 1.0f);
    return left + width;
}

}  // namespace

CIdentifyModel::CIdentifyModel(CIdentifyList& list)
    : list_(list),
      packs_([this](std::uint32_t row, uiView& view, Canvas& canvas) { PaintRow(row, view, canvas); },
             [this](std::uint32_t row) { OnRowTap(row); })
{
}

CIdentifyModel::~CIdentifyModel() = default;

uiPack* CIdentifyModel::AcquireRow(std::uint32_t index)
{
    return index < rows.size() ? packs_.Acquire(index) : nullptr;
}

void CIdentifyModel::ReleaseRow(std::uint32_t, uiPack* pack) { packs_.Release(pack); }

void CIdentifyModel::RowSize(std::uint32_t index, float*, float* height)
{
    const bool objectRow = index < rows.size() && rows[index].objectRow != 0;
    *height = Mm(objectRow ? kObjectRowMm : kAttributeRowMm);
}

void CIdentifyModel::PaintRow(std::uint32_t index, uiView& view, Canvas& canvas)
{
    const RectF& row = view.frame;
    if (index >= rows.size() || row.Width() <= 0 || row.Height() <= 0) return;
    const IdentifyRow& data = rows[index];
    const bool selected = selection.IsSelected(static_cast<std::int32_t>(index));
    const std::int32_t pointer = uiView::PointerState(view);
    const bool hovered = pointer == 1 || pointer == 2;
    canvas.SetStrokeColor(0, 0, 0, 255);
    canvas.SetStrokeWidth(1);
    canvas.SetTextColor(0, 0, 0, 255);
    if (data.objectRow) {
        if (data.kind < 1 || data.kind > 3) return;
        const Image* icon = icons_.Get(kKindIcons[data.kind - 1], u"PNG");
        if (icon == nullptr) return;
        Fill(canvas, selected ? kSelectedFill : hovered ? kHoverFill : kObjectFill);
        canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFillAndStroke);
        const float textLeft = DrawIcon(canvas, *icon, row.left + Mm(2), false, 5, row) + Mm(2);
        if (data.hidden) {
            if (const Image* hidden = icons_.Get(kHiddenIcon, u"PNG")) DrawIcon(canvas, *hidden, row.right, true, 6, row);
        }
        canvas.SetFont(u"", Mm(kObjectFontMm), false, true);
        canvas.DrawTextAligned(data.text, {textLeft, row.top, row.right, row.bottom}, 0, 2);
        return;
    }
    Fill(canvas, selected ? kSelectedFill : hovered ? kHoverFill : kAttributeFill);
    canvas.DrawRect(row.left, row.top, row.right, row.bottom, Canvas::kFillAndStroke);
    const float divider = row.left + row.Width() * kDividerFraction;
    canvas.DrawLine(divider, row.top + Mm(1), divider, row.bottom - Mm(1));
    canvas.SetFont(u"", Mm(kAttributeFontMm), false, false);
    canvas.DrawTextAligned(data.text, {row.left + Mm(1), row.top, divider, row.bottom}, 0, 2);
    canvas.DrawTextAligned(data.value, {divider + Mm(1), row.top, row.right, row.bottom}, 0, 2);
}

void CIdentifyModel::OnRowTap(std::uint32_t index)
{
    const uiHost* host = list_.Host();
    const std::uint32_t keys = host != nullptr ? host->KeyboardModifiers() : 0;
    selection.Tap(static_cast<std::int32_t>(index), (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0,
                  RowCount());
    if (list_.onRowSelected) list_.onRowSelected(static_cast<std::int32_t>(index));
    if (uiHost* redraw = list_.Host()) redraw->redraw = 1;
}

CIdentifyList::CIdentifyList() : model_(*this)
{
    id = kViewId;
    SetFramedWhiteLook(*this);
}

CIdentifyList::~CIdentifyList() { DetachModel(*this); }

void CIdentifyView::CreateList()
{
    uiHost& host = Host();
    auto list = std::make_unique<CIdentifyList>();
    list->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    list->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    list_ = list.get();
    host.root.Adopt(std::move(list));
    if (host.FindView(CIdentifyList::kScrollBarId) == nullptr) {
        auto bar = std::make_unique<uiScrollBar>(list_);
        bar->id = CIdentifyList::kScrollBarId;
        bar->SetX(uiRule::Relative(1, 1, 0)).SetWidth(uiRule::Fixed(kUnitMm, 1.5f));
        bar->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        host.root.Adopt(std::move(bar));
    }
    list_->SetModel(&list_->Model());
    host.Layout();
    StartTimer();
}

}  // namespace Tavrik
