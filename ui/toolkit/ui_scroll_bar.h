// A bar beside a list showing where the list stands, paging and dragging it, and marking rows.
//
// The thumb is recomputed from the list on every paint, so it follows the list without any
// notification. A tap before or after the thumb pages by one thumb length; a drag that starts on
// the thumb moves it and the list with it. Marked rows are drawn as strokes across the bar.
#pragma once

#include <cstdint>
#include <set>

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class uiList;

class uiScrollBar : public uiView {
public:
    explicit uiScrollBar(uiList* list);

    // Recomputes the thumb from the list.
    void Update();
    void SetMarkedRows(const std::set<std::uint32_t>& rows);

    Rgba thumbColor{214, 214, 214, 200};
    float thumbWidthMm = 1.5f;
    Rgba trackColor{100, 100, 100, 210};
    Rgba markColor{0, 161, 241, 200};
    float markWidthMm = 1.0f;
    uiList* list = nullptr;
    float thumbStart = 0;
    float thumbEnd = 0;
    bool dragging = false;
    std::set<std::uint32_t> markedRows;

    // The thumb is never shorter than this.
    static constexpr float kMinThumbMm = 3.0f;

private:
    bool Vertical() const noexcept;
    float Length() const noexcept { return Vertical() ? frame.Height() : frame.Width(); }
    float NearEdge() const noexcept { return Vertical() ? frame.top : frame.left; }
    bool HasThumb() const noexcept { return thumbStart < thumbEnd; }
    void Paint(Canvas* canvas);
    void Page(float x, float y);
    void Drag(std::uint32_t phase, const uiDragData& drag);
    // Moves the thumb to begin at `start`, keeping its length within the bar's edges, and scrolls
    // the list to match.
    void MoveThumbTo(float start);
};

}  // namespace Tavrik
