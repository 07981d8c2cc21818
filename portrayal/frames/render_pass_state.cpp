// The render thread's pass state.
#include "portrayal/frames/render_pass_state.h"

namespace Tavrik {

IntRect g_passRect;
IntRect g_passWorldBox;
IntRect g_labelRect;
double g_cellScaleFactor = 1.0;
OECFile::CoordBuffer g_coordBuffer;

}  // namespace Tavrik
