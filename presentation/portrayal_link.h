// What the display settings need of the chart portrayal engine.
//
// The engine is built above this library, so the settings cannot call it directly: the engine
// installs an implementation of this interface when it starts and removes it when it stops.
// Without one, a change is applied at once on the calling thread, which is exactly what the
// engine does itself before its render thread runs (the settings' own construction, at program
// start, relies on that).
#pragma once

#include <cstdint>
#include <functional>

namespace Tavrik {

class PortrayalLink {
public:
    virtual ~PortrayalLink() = default;

    // Runs `update` while no frame is being drawn, then redraws every chart, then runs `after`
    // (either may be empty). `update` has run when the call returns.
    virtual void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after) = 0;
    // The symbol renderer's part of a colour-scheme change; nothing when there is no renderer.
    virtual void SelectPalette(std::uint8_t scheme) = 0;
    // The symbol renderer's part of a symbol-ratio change; nothing when there is no renderer.
    virtual void SetSymbolScale(float scale) = 0;
};

// The installed link, null when none. Installed and removed on the UI thread only, while no
// other thread reads the settings' changes.
PortrayalLink* GetPortrayalLink() noexcept;
void SetPortrayalLink(PortrayalLink* link) noexcept;

// `update` and `after` through the installed link, or at once, in that order, without one.
void RunPortrayalUpdate(const std::function<void()>& update, const std::function<void()>& after = {});

}  // namespace Tavrik
