#include "app/panel/tool_list.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// An item is its caption with this much room beside and above and below it.
constexpr float kItemWidthPaddingMm = 1.5f;
constexpr float kItemHeightPaddingMm = 3.0f;
// The caption starts this far right of the item's left edge.
constexpr float kCaptionIndentMm = 1.5f;

}  // namespace

uiPack* CToolModel::AcquireRow(std::uint32_t index) { return index == 0 ? &list_.inner : nullptr; }

void CToolModel::RowSize(std::uint32_t, float* width, float* height)
{
    *width = list_.contentWidth;
    *height = list_.contentHeight;
}

CToolList::CToolItem::CToolItem(CToolList& owner, std::u16string text, std::int32_t toolIndex)
    : list(owner), caption(std::move(text)), index(toolIndex)
{
    id = static_cast<std::uint32_t>(toolIndex + 1);
    OnClick = [this](uiView&, float, float) {
        if (list.onRowTap) list.onRowTap(index);
    };
    OnPaint = [this](uiView& view, Canvas* canvas) {
        if (canvas != nullptr && view.frame.Width() > 0 && view.frame.Height() > 0) Paint(*canvas);
    };
}

void CToolList::CToolItem::Paint(Canvas& canvas)
{
    canvas.SetFont(list.fontFamily, PointsToPixels(list, list.fontSize), list.italic, list.bold);
    const Rgba& text = visible == 0 ? list.disabledTextColor : IsHoveredOrPressed(*this) ? list.hoverTextColor : list.textColor;
    if (selected != 0) {
        SetFill(canvas, list.selectedColor);
        canvas.DrawRect(frame.left, frame.top + 1, frame.right, frame.bottom, Canvas::kFill);
    }
    SetTextColour(canvas, text);
    RectF box = frame;
    box.left += MmToPixels(list, kCaptionIndentMm);
    canvas.DrawTextAligned(caption, box, 0, 2);
}

CToolList::CToolList() : model_(*this)
{
    inner.root.OnPaint = [this](uiView& view, Canvas* canvas) {
        if (canvas == nullptr) return;
        SetFill(*canvas, backgroundColor);
        canvas->DrawRect(view.frame.left, view.frame.top, view.frame.right, view.frame.bottom, Canvas::kFill);
    };
    SetModel(&model_);
}

CToolList::~CToolList()
{
    ReleaseRows();
    for (CToolItem* item : items) {
        if (item->pack == nullptr) delete item;  // never placed; the inner pack owns the others
    }
    model = nullptr;
}

void CToolList::SetTools(const std::vector<std::u16string>& captions)
{
    for (CToolItem* item : items) {
        if (item->pack != nullptr) {
            inner.RemoveView(item->id, true);
        } else {
            delete item;
        }
    }
    items.clear();
    contentWidth = 0;
    contentHeight = 0;
    SetFixedWidth(uiRule::Fixed(kUnitPixels, 0));
    SetFixedHeight(uiRule::Fixed(kUnitPixels, 0));
    for (std::size_t i = 0; i < captions.size(); ++i)
        items.push_back(new CToolItem(*this, captions[i], static_cast<std::int32_t>(i)));
}

float CToolList::Relayout(float width)
{
    const float fontPixels = PointsToPixels(*this, fontSize);
    float rowWidth = 0;
    std::uint32_t rowFirst = 0;  // id of the first item of the current row
    std::uint32_t previous = 0;
    contentHeight = 0;
    for (CToolItem* item : items) {
        const TextSize text = MeasurePanelText(fontFamily, fontPixels, italic, bold, item->caption);
        const float itemWidth = text.width + MmToPixels(*this, kItemWidthPaddingMm);
        const float itemHeight = text.height + MmToPixels(*this, kItemHeightPaddingMm);
        item->SetFixedWidth(uiRule::Fixed(kUnitPixels, itemWidth));
        item->SetFixedHeight(uiRule::Fixed(kUnitPixels, itemHeight));
        if (previous == 0) {
            item->SetX(uiRule::Relative(0, 0, 0)).SetY(uiRule::Relative(0, 0, 0));
            contentHeight = itemHeight;
            rowWidth = itemWidth;
            rowFirst = item->id;
        } else if (rowWidth + itemWidth > width) {
            item->SetX(uiRule::Relative(0, 0, 0)).SetY(uiRule::Relative(0, 1, rowFirst));
            contentHeight += itemHeight;
            rowWidth = itemWidth;
            rowFirst = item->id;
        } else {
            item->SetX(uiRule::Relative(0, 1, previous)).SetY(uiRule::Relative(0, 0, rowFirst));
            rowWidth += itemWidth;
        }
        previous = item->id;
        if (item->pack == nullptr) inner.root.AddChild(item);
    }
    contentWidth = width;
    SetFixedWidth(uiRule::Fixed(kUnitPixels, contentWidth));
    SetFixedHeight(uiRule::Fixed(kUnitPixels, contentHeight));
    return contentHeight;
}

std::u16string CToolList::Caption(std::size_t index) const
{
    return index < items.size() ? items[index]->caption : std::u16string();
}

bool CToolList::SetCaption(std::size_t index, const std::u16string& caption)
{
    if (index >= items.size() || items[index]->caption == caption) return false;
    items[index]->caption = caption;
    return true;
}

}  // namespace Tavrik
