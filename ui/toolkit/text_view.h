// A rectangle with one line of text: the label and the button of the generic forms.
#pragma once

#include <cstdint>
#include <string>

#include "ui/toolkit/ui_style.h"
#include "ui/toolkit/ui_view.h"

namespace UI {

class TextView : public Tavrik::uiView {
public:
    TextView();

    std::u16string text;  // drawn only when not empty
    Tavrik::Rgba backgroundColor;  // all zero: no fill
    Tavrik::Rgba textColor;
    Tavrik::Rgba borderColor;  // all zero: no border
    float borderWidth = 1.0f;  // pixels
    std::u16string fontFamily = kFontFamily;
    float fontSizeFactor = 0.5f;  // of the view's height
    bool italic = false;
    bool bold = false;
    bool rounded = false;
    float cornerRadiusX = 0;  // pixels; 1 mm at construction
    float cornerRadiusY = 0;
    std::int32_t hAlign = 1;  // 1 centre, 2 right, other left
    std::int32_t vAlign = 2;  // 2 middle, 1 bottom, other top
    float textOffsetX = 0;
    float textOffsetY = 0;
    Tavrik::Rgba hoverColor;    // fill while the pointer is over the view
    Tavrik::Rgba pressedColor;  // fill while it is held down

private:
    void Paint(Tavrik::Canvas* canvas) const;
    void Fill(Tavrik::Canvas* canvas, const Tavrik::Rgba& color) const;
    // The frame as a rectangle, or a rounded one, in canvas mode `mode`.
    void DrawShape(Tavrik::Canvas* canvas, std::int32_t mode) const;
};

}  // namespace UI
