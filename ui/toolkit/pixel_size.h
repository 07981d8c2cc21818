// The screen pixel size in millimetres: a size of s mm on the chart or in the side panel is
// s / g_pixelSizeMm pixels. The toolkit's text views and title-bar glyphs and every part of the
// portrayal that turns millimetres into pixels read it; the chart window sets it from the
// display's configured size.
#pragma once

namespace Tavrik {

// The size assumed until the program sets it: a 0.2 mm pixel.
inline constexpr float kDefaultPixelSizeMm = 0.2f;

extern float g_pixelSizeMm;

}  // namespace Tavrik
