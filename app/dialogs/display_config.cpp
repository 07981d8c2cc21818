// Reading and writing the chart window's settings.
#include "app/dialogs/display_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/mercator_projection.h"
#include "core/view_transform.h"
#include "store/sqlite_base.h"

namespace Tavrik {
namespace {

constexpr float kDefaultPixelSizeMm = 0.2f;
// Pixel sizes outside this range come from a mistyped diagonal, not from a real screen.
constexpr double kMinPixelSizeMm = 0.01;
constexpr double kMaxPixelSizeMm = 0.8;
constexpr double kMillimetresPerInch = 25.4;

constexpr char kCenterXKey[] = "ChartCenterX";
constexpr char kCenterYKey[] = "ChartCenterY";
constexpr char kScaleKey[] = "ChartScale";

}  // namespace

bool ReadConfigJson(SqliteBase& config, std::string_view key, nlohmann::json& out)
{
    bool found = false;
    const std::string text = config.GetConfigText(key, &found);
    if (!found) {
        return false;
    }
    // With exceptions switched off, parse reports bad text as a discarded value instead of
    // throwing, so damaged settings end in the same false as absent ones.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return false;
    }
    // Assigned only after every check, which is what leaves the caller's default intact on
    // failure.
    out = std::move(value);
    return true;
}

float PixelSizeFromScreenSize(float diagonalInches, int horizontalPixels, int verticalPixels)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // diagonals.
    if (!(diagonalInches > 0)) {
        return kDefaultPixelSizeMm;
    }
    // Diagonal in millimetres over diagonal in pixels: 24 inches at 1920 by 1080 is 609.6 /
    // 2202.9, about 0.277. Zero pixels both ways give infinity, which the range test below turns
    // into the default.
    const double size = diagonalInches * kMillimetresPerInch / std::hypot(double(horizontalPixels), double(verticalPixels));
    if (!(size >= kMinPixelSizeMm && size <= kMaxPixelSizeMm)) {
        return kDefaultPixelSizeMm;
    }
    return static_cast<float>(size);
}

float RatioOrDefault(const std::string& text, float fallback)
{
    // strtof reads the leading number and yields 0 when there is none, so "1.5x" gives 1.5 and
    // "abc" the fallback. The next line also turns away infinity and NaN.
    const float value = std::strtof(text.c_str(), nullptr);
    return value > 0 && std::isfinite(value) ? value : fallback;
}

bool ParseSnapSetting(const nlohmann::json& value, SnapSetting& out)
{
    if (!value.is_object()) {
        return false;
    }
    const auto snap = value.find("Snap");
    const auto depth = value.find("SnapToDepth");
    // Both members are checked before either is copied, so a half-valid object never changes just
    // one switch.
    if (snap == value.end() || depth == value.end() || !snap->is_boolean() || !depth->is_boolean()) {
        return false;
    }
    out.snap = snap->get<bool>();
    out.snapToDepth = depth->get<bool>();
    return true;
}

std::string DefaultSnapSettingText()
{
    // The values must match the initialisers of SnapSetting, or an absent key would mean something
    // different once this text is stored.
    return nlohmann::json{{"Snap", true}, {"SnapToDepth", false}}.dump();
}

SavedView ReadSavedView(SqliteBase& config, const MercatorProjection& projection)
{
    bool foundX = false;
    bool foundY = false;
    const std::string x = config.GetConfigText(kCenterXKey, &foundX);
    const std::string y = config.GetConfigText(kCenterYKey, &foundY);
    SavedView view;
    view.scale = kFirstStartScale;
    // One centre coordinate alone is useless, so unless both are stored the first-start position
    // is used and a stored scale is not even read.
    if (foundX && foundY) {
        view.centerX = std::atof(x.c_str());
        view.centerY = std::atof(y.c_str());
        bool foundScale = false;
        const std::string scale = config.GetConfigText(kScaleKey, &foundScale);
        if (foundScale) {
            view.scale = std::atof(scale.c_str());
        }
        return view;
    }
    // Fills only the centre; the scale was already set to the first-start value above.
    projection.Forward(kFirstStartLongitude, kFirstStartLatitude, view.centerX, view.centerY);
    return view;
}

void StoreView(SqliteBase& config, const SavedView& view)
{
    const double limit = ViewTransform::kWorldHalfSize;
    // A centre beyond the world's edge is stored as the edge itself, on either side of zero. The
    // scale is written as given.
    config.SetConfigDouble(kCenterXKey, std::clamp(view.centerX, -limit, limit));
    config.SetConfigDouble(kCenterYKey, std::clamp(view.centerY, -limit, limit));
    config.SetConfigDouble(kScaleKey, view.scale);
}

}  // namespace Tavrik
