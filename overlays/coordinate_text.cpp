// Coordinate text in the C locale, whatever the program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "overlays/gpx/elements.h"
#include "store/chart_library.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

double CoordinateDegrees(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(text.c_str(), nullptr, cLocale);
    return std::isnan(value) ? 0.0 : value;
}

std::pair<double, double> PointInWorldMetres(const gpx::WPT& point)
{
    std::pair<double, double> world;
    Tavrik::GetChartLibrary().Projection().Forward(CoordinateDegrees(point.lon.Value()),
                                                   CoordinateDegrees(point.lat.Value()), world.first, world.second);
    return world;
}
