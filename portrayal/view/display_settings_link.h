// The engine's side of the display settings: once connected, every settings change runs through
// UpdateAndRedrawAll and reaches the render thread's symbol renderer.
#pragma once

namespace Tavrik {

// Called by the engine start before it makes the symbol renderer, and by its shut-down after the
// render thread has stopped. Before Connect and after Disconnect the settings apply changes at
// once, as UpdateAndRedrawAll does while no render thread runs.
void ConnectDisplaySettings() noexcept;
void DisconnectDisplaySettings() noexcept;

}  // namespace Tavrik
