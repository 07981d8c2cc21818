#include "app/panel/text_list.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// Padding of a row around its text: above and below, and beside a centred or a flush text.
constexpr float kVerticalPaddingMm = 3.0f;
constexpr float kCentredPaddingMm = 6.0f;
constexpr float kFlushPaddingMm = 2.0f;
// A text flush left starts this far right of the row's edge.
constexpr float kFlushIndentMm = 1.0f;

}  // namespace

std::int32_t CTextModel::RowCount() { return static_cast<std::int32_t>(list_.texts.size()); }

void CTextModel::RowSize(std::uint32_t index, float* width, float* height)
{
    const std::u16string text = index < list_.texts.size() ? list_.texts[index] : std::u16string();
    const TextSize size = MeasurePanelText(list_.fontFamily, PointsToPixels(list_, list_.fontSize), list_.italic,
                                           list_.bold, text);
    *height = size.height + MmToPixels(list_, kVerticalPaddingMm);
    *width = size.width + MmToPixels(list_, list_.hAlign == 1 ? kCentredPaddingMm : kFlushPaddingMm);
}

std::string CTextModel::RowKey(std::uint32_t index, const uiView& cell)
{
    const CTextList& list = list_;
    if (index >= list.texts.size() || index >= list.flags.size()) return {};
    const std::u16string& text = list.texts[index];
    std::string key(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    AppendToKey(key, text.size());
    key.append(reinterpret_cast<const char*>(list.fontFamily.data()), list.fontFamily.size() * sizeof(char16_t));
    AppendToKey(key, list.fontFamily.size());
    AppendToKey(key, PointsToPixels(list, list.fontSize));
    AppendToKey(key, MmToPixels(list, 1.0f));
    AppendToKey(key, list.flags[index]);
    for (const bool flag : {list.italic, list.bold, IsHoveredOrPressed(cell)}) AppendToKey(key, flag);
    for (const Rgba& colour :
         {list.textColor, list.disabledTextColor, list.backgroundColor, list.hoverColor, list.selectedColor})
        AppendToKey(key, colour);
    AppendToKey(key, list.hAlign);
    AppendToKey(key, list.vAlign);
    return key;
}

void CTextModel::PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas)
{
    const CTextList& list = list_;
    canvas.SetFont(list.fontFamily, PointsToPixels(list, list.fontSize), list.italic, list.bold);
    const bool known = index < list.texts.size() && index < list.flags.size();
    const bool disabled = !known || (list.flags[index] & CTextList::kDisabled) != 0;
    Rgba background = list.backgroundColor;
    if (!disabled && (list.flags[index] & CTextList::kSelected) != 0)
        background = list.selectedColor;
    else if (!disabled && IsHoveredOrPressed(cell))
        background = list.hoverColor;
    const RectF& f = cell.frame;
    SetFill(canvas, background);
    canvas.DrawRect(f.left, f.top + 1, f.right, f.bottom, Canvas::kFill);
    SetTextColour(canvas, disabled ? list.disabledTextColor : list.textColor);
    RectF box = f;
    if (list.hAlign == 3) box.left += MmToPixels(list, kFlushIndentMm);
    canvas.DrawTextAligned(index < list.texts.size() ? list.texts[index] : std::u16string(), box, list.hAlign,
                           list.vAlign);
}

void CTextModel::TapRow(std::uint32_t index)
{
    if (index >= list_.texts.size() || index >= list_.flags.size()) return;
    if ((list_.flags[index] & CTextList::kDisabled) != 0 || !list_.onRowTap) return;
    list_.onRowTap(static_cast<std::int32_t>(index));
}

CTextList::CTextList() : model_(*this) { SetModel(&model_); }

CTextList::~CTextList()
{
    ReleaseRows();
    model = nullptr;
}

void CTextList::SetTexts(std::vector<std::u16string> newTexts)
{
    texts = std::move(newTexts);
    flags.assign(texts.size(), 0);
}

bool CTextList::SetSelected(std::size_t index, bool selected)
{
    if (index >= flags.size()) return false;
    const std::uint8_t old = flags[index];
    flags[index] = selected ? (old | kSelected) : (old & ~kSelected);
    return flags[index] != old;
}

}  // namespace Tavrik
