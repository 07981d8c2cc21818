// The render thread's pass state.
#include "portrayal/frames/render_pass_state.h"

namespace Tavrik {

thread_local IntRect g_passRect;
thread_local IntRect g_passWorldBox;
thread_local IntRect g_labelRect;
thread_local double g_cellScaleFactor = 1.0;
thread_local OECFile::CoordBuffer g_coordBuffer;

}  // namespace Tavrik
