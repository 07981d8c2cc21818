// The colours and sizes the side panel's views share, and the conversions of the panel's
// millimetres and points into the host's pixels.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Canvas;
class uiView;

inline constexpr Rgba kPanelGrey{73, 73, 73, 232};
inline constexpr Rgba kPanelWhite{255, 255, 255, 255};
inline constexpr Rgba kDisabledGrey{160, 160, 160, 255};
inline constexpr Rgba kHoverTeal{15, 134, 154, 232};
inline constexpr Rgba kSelectedBlue{51, 133, 255, 232};
inline constexpr Rgba kHoverGreen{93, 211, 78, 232};
// The background of the lists and of the placeholder shown instead of an empty one.
inline constexpr Rgba kListBackground{75, 73, 59, 232};
inline constexpr Rgba kListText{200, 200, 200, 255};
inline constexpr Rgba kListLine{200, 200, 200, 128};

// A typographic point in millimetres.
inline constexpr float kPointMm = 0.351f;

// Millimetres and points as pixels of the view's host.
float MmToPixels(const uiView& view, float millimetres) noexcept;
float PointsToPixels(const uiView& view, float points) noexcept;

void SetFill(Canvas& canvas, const Rgba& colour);
void SetStroke(Canvas& canvas, const Rgba& colour);
void SetTextColour(Canvas& canvas, const Rgba& colour);

// The size of one line of text in the font, measured on the shared scratch canvas.
struct TextSize {
    float width = 0;
    float height = 0;
};
TextSize MeasurePanelText(std::u16string_view family, float sizePixels, bool italic, bool bold,
                          std::u16string_view text);

// The longest prefix of `text` that fits `width` followed by "...", or the whole text when it
// fits; `measure` gives a text's width.
std::u16string FitWithEllipsis(const std::u16string& text, float width,
                               const std::function<float(const std::u16string&)>& measure);

// UTF-8 as UTF-16 for drawing.
std::u16string Utf16(std::string_view utf8);

// Whether the pointer hovers over the view or holds it down.
bool IsHoveredOrPressed(const uiView& view);

}  // namespace Tavrik
