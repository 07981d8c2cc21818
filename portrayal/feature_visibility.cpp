// The feature display filter.
#include "portrayal/feature_visibility.h"

#include "presentation/display_settings.h"

namespace Tavrik {
namespace {

// A scale minimum still holds this far past it: scales computed from the view are not exact.
constexpr double kScaleSlack = 1.0;

constexpr std::uint8_t kBaseSetting = 1;
constexpr std::uint8_t kStandardSetting = 2;

bool CategoryShown(std::uint8_t setting, std::uint8_t category) {
    if (setting == kBaseSetting) {
        return category == 1;
    }
    if (setting == kStandardSetting) {
        return category == 1 || category == 2 || category == 4;
    }
    return true;
}

}  // namespace

double g_cellScale = 0.0;

bool IsFeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup) {
    if (scaleMinimum < 0) {
        return false;
    }
    if (scaleMinimum > 0 && g_cellScale - static_cast<double>(scaleMinimum) > kScaleSlack) {
        return false;
    }
    if (!CategoryShown(g_displaySettings.displayCategory, category)) {
        return false;
    }
    const auto group = g_displaySettings.viewingGroups.find(viewingGroup);
    return group == g_displaySettings.viewingGroups.end() || group->second;
}

}  // namespace Tavrik
