// The installed portrayal link and the direct path used without one.
#include "presentation/portrayal_link.h"

namespace Tavrik {
namespace {

// Constant-initialised, so it is null before any static constructor runs: the display settings
// are constructed during static initialisation and must find no link then.
constinit PortrayalLink* installedLink = nullptr;

}  // namespace

PortrayalLink* GetPortrayalLink() noexcept { return installedLink; }

void SetPortrayalLink(PortrayalLink* link) noexcept { installedLink = link; }

void RunPortrayalUpdate(const std::function<void()>& update, const std::function<void()>& after) {
    if (installedLink != nullptr) {
        installedLink->UpdateAndRedrawAll(update, after);
        return;
    }
    if (update) {
        update();
    }
    if (after) {
        after();
    }
}

}  // namespace Tavrik
