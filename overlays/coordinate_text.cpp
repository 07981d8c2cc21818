// Coordinate text in the C locale, whatever the program's locale.
#include "overlays/coordinate_text.h"

#include "core/mercator_projection.h"
#include "core/position_text.h"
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

// Whether the text is an XML Schema decimal: [+-]? digits with at most one point, one digit at least.
bool IsDecimal(std::string_view text) noexcept
{
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

}  // namespace

std::optional<double> ParseCoordinateText(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsXmlBlank(text[begin])) ++begin;
    while (end > begin && IsXmlBlank(text[end - 1])) --end;
    const std::string number = text.substr(begin, end - begin);
    if (!IsDecimal(number)) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

PointCoordinates PointInWorldMetres(const gpx::WPT& point, std::pair<double, double>& world)
{
    const auto longitude = ParseCoordinateText(point.lon.Value());
    const auto latitude = ParseCoordinateText(point.lat.Value());
    if (!longitude || !latitude) return PointCoordinates::kNotNumbers;
    if (!Tavrik::IsLatitude(*latitude) || !Tavrik::IsLongitude(*longitude)) return PointCoordinates::kOutOfRange;
    Tavrik::GetChartLibrary().Projection().Forward(*longitude, *latitude, world.first, world.second);
    return PointCoordinates::kValid;
}
