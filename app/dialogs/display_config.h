// The chart window's settings as stored in the configuration table, turned into values: the
// screen's pixel size, the symbol and font ratios, the snapping switches and the saved view.
// Malformed stored text never ends the program: it gives the default the key has when absent.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

struct MercatorProjection;

namespace Tavrik {

class SqliteBase;

// The JSON value stored under `key` ("SnapSetting", "ObjectFilter", "MapFrame" ...); false, with
// `out` untouched, when the key is absent or its text does not parse, so the caller keeps its
// default.
bool ReadConfigJson(SqliteBase& config, std::string_view key, nlohmann::json& out);

// The pixel size, in millimetres, of a screen of `diagonalInches` with that many pixels across
// and down; 0.2 when the diagonal is not above 0 or the result lies outside 0.01 .. 0.8.
float PixelSizeFromScreenSize(float diagonalInches, int horizontalPixels, int verticalPixels);

// A stored ratio: its value when it is a number above 0, else `fallback`.
float RatioOrDefault(const std::string& text, float fallback);

// "SnapSetting": {"Snap": bool, "SnapToDepth": bool}.
struct SnapSetting {
    bool snap = true;
    bool snapToDepth = false;
};
// The setting in `value`; false, with `out` untouched, when it is not a JSON object with the two
// boolean members.
bool ParseSnapSetting(const nlohmann::json& value, SnapSetting& out);
// The text stored when the key is absent.
std::string DefaultSnapSettingText();

// The view the chart window starts with: world metres at the centre and the scale denominator.
struct SavedView {
    double centerX = 0;
    double centerY = 0;
    double scale = 0;
};
// The first-start view: this longitude and latitude at 1:200,000.
inline constexpr double kFirstStartLongitude = 118.60583333333334;
inline constexpr double kFirstStartLatitude = 38.56583333333333;
inline constexpr double kFirstStartScale = 200000;

// "ChartCenterX", "ChartCenterY" and "ChartScale": the stored view when both centres are stored
// (at 1:200,000 when the scale is not), else the first-start view in `projection`.
SavedView ReadSavedView(SqliteBase& config, const MercatorProjection& projection);
// Stores the view, each centre coordinate clamped to the world's half size.
void StoreView(SqliteBase& config, const SavedView& view);

}  // namespace Tavrik
