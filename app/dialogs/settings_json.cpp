/*
 * Turns settings into compact JSON text and reads the map-frame pair back, using nlohmann::json.
 * Malformed text is reported by a return value instead of an exception. The library's default
 * object sorts its keys, so the order in which members are listed here doesn't affect the text.
 */
#include "app/dialogs/settings_json.h"

#include <nlohmann/json.hpp>

namespace Tavrik {

bool ParseMapFrame(const std::string& text, MapFrameSetting& out)
{
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object()) return false;
    const auto frame = value.find("MapFrame");
    const auto name = value.find("FrameName");
    // Both members are checked before either is stored, so `out` is never half filled. A number
    // such as 1 is refused; get<bool> would throw on it.
    if (frame == value.end() || name == value.end() || !frame->is_boolean() || !name->is_boolean()) return false;
    out.mapFrame = frame->get<bool>();
    out.frameName = name->get<bool>();
    return true;
}

std::string MapFrameText(const MapFrameSetting& setting)
{
    return nlohmann::json{{"FrameName", setting.frameName}, {"MapFrame", setting.mapFrame}}.dump();
}

std::string SnapSettingText(bool snap, bool snapToDepth)
{
    return nlohmann::json{{"Snap", snap}, {"SnapToDepth", snapToDepth}}.dump();
}

std::string SettingsExportText(const ExportedSettings& s)
{
    // The floats are written as the doubles they widen to, in the shortest form that reads back.
    const nlohmann::json value{
        {"ScreenSize", static_cast<double>(s.screenSize)},
        {"SymbolRatio", static_cast<double>(s.symbolRatio)},
        {"FontRatio", static_cast<double>(s.fontRatio)},
        {"DisplayCategory", s.displayCategory},
        {"Simplified", s.simplified},
        {"Symbolized", s.symbolized},
        {"ColorScheme", s.colorScheme},
        {"National", s.national},
        {"MapFrame", s.mapFrame},
        {"FrameName", s.frameName},
    };
    // A float ratio of 1.2 appears as 1.2000000476837158, the double it widens to.
    return value.dump();
}

}  // namespace Tavrik
