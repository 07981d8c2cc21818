// The shared look of the toolkit's forms and of the forms of the other subsystems: one font
// family, a fixed table of colours, the form background and the two button texts.
#pragma once

#include <array>
#include <cstddef>

#include "ui/canvas/canvas_types.h"

namespace UI {

inline constexpr char16_t kFontFamily[] = u"Consolas";

inline constexpr std::size_t kStyleColorCount = 50;
extern const std::array<Tavrik::Rgba, kStyleColorCount> kStyleColors;

// The background of the confirmation form and of its buttons.
inline constexpr Tavrik::Rgba kFormBackground{75, 73, 59, 232};

inline constexpr char16_t kConfirmText[] = u"确定";
inline constexpr char16_t kCancelText[] = u"取消";

// Indices of the colours the generic forms use.
enum StyleColor : std::size_t {
    kTitleCaption = 1,
    kTitleBackground = 2,
    kButtonText = 3,
    kButtonBorder = 4,
    kButtonHover = 5,
    kButtonPressed = 6,
    kCloseHighlight = 7,
    kBackHighlight = 9,
    kMessageText = 22,
};

inline const Tavrik::Rgba& StyleColorAt(StyleColor index)
{
    return kStyleColors[index];
}

// The glyph colour of the title bar's close cross and back chevron.
inline constexpr Tavrik::Rgba kTitleGlyph{255, 255, 255, 232};

}  // namespace UI
