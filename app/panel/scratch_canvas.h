// The shared scratch canvas on which the side panel's lists measure text. UI thread only.
#pragma once

#include "portrayal/frames/image_canvas.h"

namespace Tavrik {

// The 256 x 256 scratch canvas, made on first use.
ImageCanvas& GetScratchCanvas();

}  // namespace Tavrik
