// What the tests of routes and vertex lists through files share: a path as the stores' wide
// text, and a position in degrees as the stores' fixed hundredths of world metres.
#pragma once

#include "core/code_page.h"
#include "core/int_geometry.h"
#include "store/chart_library.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Tavrik::test {

inline std::u16string Wide(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// World metres to the stores' hundredths, rounded half away from zero as the stores round.
inline IntPoint WorldToFixed(double x, double y)
{
    return {static_cast<std::int32_t>(std::lround(x * 100)), static_cast<std::int32_t>(std::lround(y * 100))};
}

inline IntPoint Fixed(double longitude, double latitude)
{
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
    return WorldToFixed(x, y);
}

}  // namespace Tavrik::test
