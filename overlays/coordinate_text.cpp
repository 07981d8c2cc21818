// GPX coordinate texts: the decimal form, read in the C locale whatever the program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "overlays/gpx/elements.h"
#include "store/chart_library.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>

namespace {

bool IsXmlBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Whether the text, blanks removed, is an xsd:decimal: a sign, digits, a point and digits, with
// at least one digit on either side of the point.
bool IsDecimal(std::string_view text) noexcept
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    return digits > 0 && i == text.size();
}

}  // namespace

std::optional<double> CoordinateDegrees(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsXmlBlank(text[first])) ++first;
    while (last > first && IsXmlBlank(text[last - 1])) --last;
    const std::string decimal = text.substr(first, last - first);
    if (!IsDecimal(decimal)) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // A decimal of hundreds of digits reads as infinite, which lies off the earth like any other
    // value past the limits.
    return strtod_l(decimal.c_str(), nullptr, cLocale);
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
