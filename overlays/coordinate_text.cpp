// GPX coordinate texts: the decimal and exponent forms, read in the C locale whatever the
// program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "overlays/gpx/elements.h"
#include "store/chart_library.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsXmlBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters of a decimal or exponent form. Leaving out every letter but the exponent's keeps
// the C library from reading hexadecimal, infinity or NaN, and from skipping a vertical tab or a
// form feed, which XML does not count as blanks.
bool IsNumberCharacter(char c) noexcept
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::optional<double> CoordinateDegrees(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsXmlBlank(text[first])) ++first;
    while (last > first && IsXmlBlank(text[last - 1])) --last;
    const std::string number = text.substr(first, last - first);
    if (number.empty() || !std::all_of(number.begin(), number.end(), IsNumberCharacter)) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    // A number past the range of a double reads as infinite, which lies off the earth like any
    // other value past the limits.
    const double value = strtod_l(number.c_str(), &end, cLocale);
    if (end != number.c_str() + number.size()) return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> PointInWorldMetres(const gpx::WPT& point)
{
    const std::optional<double> longitude = CoordinateDegrees(point.lon.Value());
    const std::optional<double> latitude = CoordinateDegrees(point.lat.Value());
    if (!longitude || !latitude || std::fabs(*longitude) > MercatorProjection::kLongitudeLimit ||
        std::fabs(*latitude) > MercatorProjection::kLatitudeLimit)
        return std::nullopt;
    std::pair<double, double> world;
    Tavrik::GetChartLibrary().Projection().Forward(*longitude, *latitude, world.first, world.second);
    return world;
}
