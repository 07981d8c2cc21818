// The program-wide screen pixel size.
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

float g_pixelSizeMm = kDefaultPixelSizeMm;

}  // namespace Tavrik
