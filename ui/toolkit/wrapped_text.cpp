/*
 * Breaks text greedily by measuring an ever longer piece from the line's start; the first piece
 * too wide is drawn without its last unit, which opens the next line.
 */
#include "ui/toolkit/wrapped_text.h"

namespace UI {

namespace {

void DrawLine(Tavrik::Canvas* canvas, float left, float top, float lineHeight, std::u16string_view line)
{
    // Measuring at the origin shows how far the box lies from the drawing position; subtracting
    // that aligns the visible box.
    const Tavrik::RectF box = canvas->MeasureText(0, 0, line);
    canvas->DrawText(left - box.left, top + (lineHeight - box.Height()) * 0.5f - box.top, line);
}

}  // namespace

void DrawWrappedText(Tavrik::Canvas* canvas, const Tavrik::RectF& frame, std::u16string_view text)
{
    if (!(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    float y = frame.top;
    std::size_t lineStart = 0;
    // `i` is an exclusive end, so it must reach `text.size()` to measure the last unit.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const Tavrik::RectF measured = canvas->MeasureText(0, 0, text.substr(lineStart, i - lineStart));
        // A line always keeps its first unit, even one wider than the frame.
        if (measured.Width() > frame.Width() && i - lineStart > 1) {
            DrawLine(canvas, frame.left, y, measured.Height(), text.substr(lineStart, i - 1 - lineStart));
            lineStart = i - 1;
            y += measured.Height();
        }
    }
    // The loop draws only lines that overflowed, so the remainder is drawn here.
    if (lineStart < text.size()) {
        const std::u16string_view last = text.substr(lineStart);
        DrawLine(canvas, frame.left, y, canvas->MeasureText(0, 0, last).Height(), last);
    }
}

}  // namespace UI
