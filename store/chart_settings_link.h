// What the chart library needs of the display settings: the user's per-class display scales
// and the catalogue cells the user chose not to draw.
//
// The display settings live above this library; they install an implementation of this
// interface at start-up. Without one no class scale is set and no cell is hidden by name, which
// is also what the settings themselves hold until the user changes them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Tavrik {

// (S-57 class code, primitive 1 point, 2 line, 3 area) -> display scale value.
using ObjectScaleMap = std::map<std::pair<std::int32_t, std::uint8_t>, std::int32_t>;

class ChartSettingsLink {
public:
    virtual ~ChartSettingsLink() = default;

    // A copy of the user's per-class display scales.
    virtual ObjectScaleMap ObjectScales() = 0;
    // True when the user hid the catalogue entry of this name.
    virtual bool IsCellNameHidden(const std::string& name) = 0;
};

// The installed link, null when none; installed and removed with the render thread paused.
ChartSettingsLink* GetChartSettingsLink() noexcept;
void SetChartSettingsLink(ChartSettingsLink* link) noexcept;

}  // namespace Tavrik
