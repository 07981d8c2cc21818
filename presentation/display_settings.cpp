// Construction and setters of the display settings. Every change is a small update function
// handed to the portrayal link, so it runs while the render thread is paused (or has not started).
#include "presentation/display_settings.h"

#include <cmath>
#include <initializer_list>

#include "presentation/portrayal_link.h"

namespace Tavrik {
namespace {

// Ratios closer than this are the same ratio, and a ratio closer than this to 0 is no ratio.
constexpr double kRatioTolerance = 1e-6;

// The group switches made at start, one update each, in this order: text group 71; text group 11;
// the other text groups of the S-52 texts the charts carry; then the viewing groups.
constexpr std::int32_t kLabelTextGroup = 71;
constexpr std::int32_t kImportantTextGroup = 11;
constexpr std::initializer_list<std::int32_t> kOtherTextGroups = {21, 23, 24, 25, 26, 27, 28, 29, 31, 50};
constexpr std::int32_t kShownViewingGroup = 33021;
constexpr std::int32_t kShownDataQualityGroup = 31011;
constexpr std::int32_t kHiddenDataQualityGroup = 31010;

constexpr const char* kBackgroundToken = "NODTA";
constexpr float kWrapWidthMm = 50.0f;

bool IsNewRatio(float value, float current) {
    const double x = value;
    return std::isfinite(x) && std::fabs(x - static_cast<double>(current)) > kRatioTolerance &&
           std::fabs(x) > kRatioTolerance;
}

}  // namespace

DisplaySettings g_displaySettings;

DisplaySettings::DisplaySettings() {
    SwitchGroups(textGroups, {kLabelTextGroup}, true);
    SwitchGroups(textGroups, {kImportantTextGroup}, true);
    SwitchGroups(textGroups, kOtherTextGroups, true);
    SwitchGroups(viewingGroups, {kShownViewingGroup}, true);
    SwitchGroups(viewingGroups, {kShownDataQualityGroup}, true);
    SwitchGroups(viewingGroups, {kHiddenDataQualityGroup}, false);
    background.byToken = 1;
    background.token = kBackgroundToken;
    wrapWidthMm = kWrapWidthMm;
}

void DisplaySettings::SwitchGroups(std::map<std::int32_t, bool>& groups, std::initializer_list<std::int32_t> keys,
                                   bool on) {
    RunPortrayalUpdate([&groups, keys, on] {
        for (std::int32_t key : keys) {
            groups[key] = on;
        }
    });
}

void DisplaySettings::ChangeByte(std::uint8_t& field, std::uint8_t value) {
    if (field != value) {
        RunPortrayalUpdate([&field, value] { field = value; });
    }
}

void DisplaySettings::SetDisplayCategory(std::uint8_t value) { ChangeByte(displayCategory, value); }

void DisplaySettings::SetColorScheme(std::uint8_t value) {
    if (colorScheme == value) {
        return;
    }
    RunPortrayalUpdate([this, value] {
        colorScheme = value;
        if (PortrayalLink* link = GetPortrayalLink()) {
            link->SelectPalette(value);
        }
    });
}

void DisplaySettings::SetSymbolType(bool simplified) { ChangeByte(simplifiedSymbols, simplified ? 1 : 0); }

void DisplaySettings::SetBoundaryType(bool symbolized) { ChangeByte(symbolizedBoundaries, symbolized ? 1 : 0); }

void DisplaySettings::SetUseNationalLanguage(bool value) { ChangeByte(nationalLanguage, value ? 1 : 0); }

void DisplaySettings::SetSymbolRatio(float value) {
    if (!IsNewRatio(value, symbolRatio)) {
        return;
    }
    RunPortrayalUpdate([this, value] {
        symbolRatio = value;
        if (PortrayalLink* link = GetPortrayalLink()) {
            link->SetSymbolScale(value);
        }
    });
}

void DisplaySettings::SetFontRatio(float value) {
    if (IsNewRatio(value, fontRatio)) {
        RunPortrayalUpdate([this, value] { fontRatio = value; });
    }
}

}  // namespace Tavrik
