// The JSON texts of the settings dialog: the stored "SnapSetting" and "MapFrame" values, read
// with their defaults when the text is not what the program writes, and the exported settings
// file. Compact text, keys in byte order.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

struct MapFrameSetting {
    bool mapFrame = true;
    bool frameName = true;
};
// The stored value; false, with `out` untouched, when the text is not a JSON object with the
// two boolean members.
bool ParseMapFrame(const std::string& text, MapFrameSetting& out);
std::string MapFrameText(const MapFrameSetting& setting);
std::string SnapSettingText(bool snap, bool snapToDepth);

// The shown values that "导出设置" writes.
struct ExportedSettings {
    float screenSize = 0;
    float symbolRatio = 0;
    float fontRatio = 0;
    std::int32_t displayCategory = 2;
    bool simplified = true;
    bool symbolized = true;
    std::int32_t colorScheme = 0;
    bool national = false;
    bool mapFrame = true;
    bool frameName = true;
};
std::string SettingsExportText(const ExportedSettings& settings);

}  // namespace Tavrik
