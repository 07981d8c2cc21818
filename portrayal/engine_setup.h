// Starting and stopping the chart portrayal engine: the program's dictionary and presentation
// library, the conditional symbology, the chart projection, the render thread's symbol renderer
// and label style, the rendered-tile cache and the render passes. The application start and the
// render tool both come through here, so a view is drawn the same way by both.
#pragma once

#include <string>

namespace Tavrik {

// Sets the engine up over the chart library's current state (folder and projection). False, with
// a one-line reason, when the dictionary or the presentation library cannot be loaded. The
// render thread is not started. `libraryFile` is the presentation library container read when the
// program embeds none.
bool StartPortrayalEngine(const std::string& libraryFile, std::string& error);
// Stops the render thread and frees what StartPortrayalEngine made; safe to call more than once.
void StopPortrayalEngine();

}  // namespace Tavrik
