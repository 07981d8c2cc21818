// The S-52 colours of the window's own layers (selections, tools), resolved at every draw from the
// presentation library's colour table and the palette of the current colour scheme.
#pragma once

#include "ui/canvas/canvas_types.h"

namespace Tavrik {

// The colour of `token` ("CHBLK", ...) in the current scheme; false when the scheme has no
// palette, and then the layer draws nothing. An unknown token is transparent black.
bool ResolveSchemeColour(const char* token, Rgba& colour);

}  // namespace Tavrik
