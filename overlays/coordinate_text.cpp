// Coordinate text in the C locale, whatever the program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "overlays/gpx/elements.h"
#include "store/chart_library.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

std::optional<double> CoordinateDegrees(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    if (end == text.c_str() || std::isnan(value)) return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point)
{
    const std::optional<double> longitude = CoordinateDegrees(point.lon.Value());
    const std::optional<double> latitude = CoordinateDegrees(point.lat.Value());
    if (!longitude || !latitude || std::fabs(*longitude) > 180.0 || std::fabs(*latitude) > 90.0) return std::nullopt;
    std::pair<double, double> world;
    Tavrik::GetChartLibrary().Projection().Forward(*longitude, *latitude, world.first, world.second);
    return world;
}
