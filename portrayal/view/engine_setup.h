// Starting and stopping the chart portrayal engine: the program's dictionary and presentation
// library, the conditional symbology, the chart projection, the render thread's symbol renderer
// and label style, the rendered-tile cache and the render passes. The application start and the
// render tool both come through here, so a view is drawn the same way by both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tavrik {

// Where one of the engine's data containers (the presentation library, the S-57 dictionary) is
// read from: the bytes embedded in the program when there are any, else the file.
struct EngineDataSource {
    std::span<const std::uint8_t> embedded;
    std::string file;  // empty: no file to fall back on
};

// Sets the engine up over the chart library's current state (folder and projection). False, with
// a one-line reason, when the dictionary or the presentation library cannot be loaded. The
// render thread is not started. `libraryFile` is the presentation library container read when the
// program embeds none.
bool StartPortrayalEngine(const std::string& libraryFile, std::string& error);
// The same with both containers given: the program's start finds them itself.
bool StartPortrayalEngine(const EngineDataSource& library, const EngineDataSource& dictionary, std::string& error);
// Stops the render thread and frees what StartPortrayalEngine made; safe to call more than once.
void StopPortrayalEngine();

// The sizes of the images a window's first frames make, in the order they make them, for the
// pixel reserve a program starts with: the tile canvas, the three frame images of a view up to
// 1920 x 1080, the canvases of the threads that draw tiles beside the render thread, and the
// rendered-tile cache's decoded tiles.
std::vector<std::size_t> FirstFrameBufferSizes();

}  // namespace Tavrik
