// The one label style of the engine: a font, colours and an optional halo, bound to the canvas
// being drawn on. The whole-view pass, the cell frames, the auxiliary-chart labels and the
// corrections layer place and draw their labels through it.
//
// Sizes are points; the canvas gets size × 0.351 / pixel size pixels. Drawing code sets the
// colours and the halo directly before drawing. The style does not own its canvas; the pass that
// attached it detaches it when it ends. One pass at a time uses the style; it has no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Canvas;

// The box of a text of size w × h anchored at (x, y): horizontal code 1 centres it, 2 ends it at
// the point, others start it there; vertical code 1 puts it above the point, 2 centres it, others
// below. The x offset counts half text heights, the y offset text heights.
RectF AnchorTextBox(float x, float y, float width, float height, std::int32_t horizontal, std::int32_t vertical,
                    std::int8_t offsetX, std::int8_t offsetY) noexcept;

class TextStyle {
public:
    // Millimetres per point.
    static constexpr float kMmPerPoint = 0.351f;
    // The halo's reach around the text.
    static constexpr float kHaloMm = 0.2f;

    // Binds the style to `canvas` and applies the font; nothing for null.
    void Attach(Canvas* canvas);
    void Detach() noexcept { canvas = nullptr; }
    // Ignored within 1e-6 of the current size or of 0; otherwise stored and, when bound, applied.
    void SetPixelSize(float mm);
    // Nothing when all four equal the current ones (sizes within 1e-6); otherwise stored and,
    // when bound, applied.
    void SetFont(std::u16string_view family, float size, bool italic, bool bold);

    // Draws a sample label on a scratch image, so that the font database and the style's font
    // are loaded now rather than by the first label of the process (tens of milliseconds).
    // Nothing without a GUI application; leaves the style unbound.
    void LoadFonts();
    // A single-line label anchored at (x, y), with the halo first when it is on.
    void DrawText(float x, float y, std::u16string_view text, std::int32_t horizontal, std::int32_t vertical,
                  std::int8_t offsetX, std::int8_t offsetY);
    // The box of a label wrapped to `width`; all zeros when unbound or the text is empty.
    RectF WrappedTextBox(float x, float y, float width, std::u16string_view text, std::int32_t horizontal,
                         std::int32_t vertical, std::int8_t offsetX, std::int8_t offsetY);
    void DrawWrappedText(float x, float y, float width, std::u16string_view text, std::int32_t horizontal,
                         std::int32_t vertical, std::int8_t offsetX, std::int8_t offsetY);

    Canvas* canvas = nullptr;
    std::u16string fontFamily;  // empty: the canvas's default family
    float size = 12.0f;         // points
    bool italic = false;
    bool bold = false;
    Rgba textColor{0, 0, 0, 255};
    bool halo = false;
    Rgba haloColor{0, 0, 0, 0};
    float pixelSize = 0.2f;  // millimetres per screen pixel

private:
    void ApplyFont();
    // Draws the text with `draw` (x, y) at the box's corner: the halo copies, then the text.
    template <typename Draw>
    void DrawWithHalo(const RectF& box, Draw draw);
};

// The engine's style: made by the engine start, deleted by its shut-down; null outside.
extern TextStyle* g_textStyle;

}  // namespace Tavrik
