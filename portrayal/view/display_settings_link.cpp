// Forwards display-settings changes to UpdateAndRedrawAll and to g_symbolRenderer.
#include "portrayal/view/display_settings_link.h"

#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/update_and_redraw.h"
#include "presentation/portrayal_link.h"

namespace Tavrik {
namespace {

class EngineLink final : public PortrayalLink {
public:
    void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after) override {
        Tavrik::UpdateAndRedrawAll(update, after);
    }

    void SelectPalette(std::uint8_t scheme) override {
        if (g_symbolRenderer != nullptr) {
            g_symbolRenderer->SelectPalette(scheme);
        }
    }

    void SetSymbolScale(float scale) override {
        if (g_symbolRenderer != nullptr) {
            g_symbolRenderer->SetSymbolScale(scale);
        }
    }
};

// Stateless; lives for the whole run so the settings may hold on to it.
EngineLink engineLink;

}  // namespace

void ConnectDisplaySettings() noexcept { SetPortrayalLink(&engineLink); }

void DisconnectDisplaySettings() noexcept { SetPortrayalLink(nullptr); }

}  // namespace Tavrik
