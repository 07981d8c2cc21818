// The screen's size in the pixels the chart window draws in. The window's frames, its side panel
// and every length in millimetres are measured in the toolkit's logical pixels, which a
// high-density screen scales up when it shows them; the pixel size of "ScreenSize" is therefore
// taken over logical pixels, by the chart window and the settings dialog alike.
#pragma once

namespace Tavrik {

// The primary screen's width and height in logical pixels; a common desktop's when there is no
// screen.
void ScreenLogicalPixels(int& width, int& height);

}  // namespace Tavrik
