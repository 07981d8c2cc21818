// Coordinate text in the C locale, whatever the program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "overlays/gpx/elements.h"
#include "store/chart_library.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

std::optional<double> ParseCoordinateText(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = strtod_l(begin, &end, cLocale);
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end != '\0' || end != begin + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

PointCoordinates PointInWorldMetres(const gpx::WPT& point, std::pair<double, double>& world)
{
    constexpr double kLatitudeLimit = 90.0;
    constexpr double kLongitudeLimit = 180.0;
    const auto longitude = ParseCoordinateText(point.lon.Value());
    const auto latitude = ParseCoordinateText(point.lat.Value());
    if (!longitude || !latitude) return PointCoordinates::kNotNumbers;
    if (std::fabs(*latitude) > kLatitudeLimit || std::fabs(*longitude) > kLongitudeLimit)
        return PointCoordinates::kOutOfRange;
    Tavrik::GetChartLibrary().Projection().Forward(*longitude, *latitude, world.first, world.second);
    return PointCoordinates::kValid;
}
