// The screen pixel size shared by the portrayal.
#include "portrayal/pixel_size.h"

namespace Tavrik {

float g_pixelSizeMm = kDefaultPixelSizeMm;

}  // namespace Tavrik
