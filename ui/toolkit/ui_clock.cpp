// The toolkit's clock seam.
#include "ui/toolkit/ui_clock.h"

#include <chrono>

namespace Tavrik {

namespace {

UiClocks* g_uiClocks = nullptr;  // the seam's one setting; null means the real clocks

}  // namespace

std::int64_t UiSystemNowMs()
{
    if (g_uiClocks != nullptr) {
        return g_uiClocks->SystemMs();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t UiSteadyNowMs()
{
    if (g_uiClocks != nullptr) {
        return g_uiClocks->SteadyMs();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

UiClocks* SetUiClocks(UiClocks* clocks) noexcept
{
    UiClocks* previous = g_uiClocks;
    g_uiClocks = clocks;
    return previous;
}

}  // namespace Tavrik
