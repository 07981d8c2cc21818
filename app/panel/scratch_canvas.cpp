// The scratch canvas.
#include "app/panel/scratch_canvas.h"

namespace Tavrik {

ImageCanvas& GetScratchCanvas()
{
    static ImageCanvas canvas(ImageCanvas::kScratchEdge);
    return canvas;
}

}  // namespace Tavrik
