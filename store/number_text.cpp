// Locale-independent number texts of the stores.
#include "store/number_text.h"

#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace Tavrik {

namespace {

// A new stream takes the global locale, which may use a decimal comma or digit grouping; the
// classic one has to be set before anything is read.
std::istringstream ClassicInput(std::string_view text)
{
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    return in;
}

std::ostringstream ClassicOutput()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

}  // namespace

// Parses in 64 bits and then clamps: 3000000000 gives 2147483647. Longer digit runs clamp too, as
// strtoll stops at its own limits.
std::int32_t LeadingInt32(std::string_view text)
{
    // strtoll needs a terminated string; the copy also bounds the scan to the view.
    const std::string terminated(text);
    const long long value = std::strtoll(terminated.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int64_t LeadingInt64(std::string_view text)
{
    std::istringstream in = ClassicInput(text);
    std::int64_t value = 0;
    in >> value;
    // The failure state is not looked at: an overflowing number leaves the nearest int64 limit
    // here, and a text without a number leaves 0.
    return value;
}

double LeadingDouble(std::string_view text)
{
    std::istringstream in = ClassicInput(text);
    double value = 0.0;
    in >> value;
    // Unlike the int64 form, an overflow such as 1e999 gives 0.
    return in.fail() ? 0.0 : value;
}

std::string FormatFixed6(double value)
{
    std::ostringstream out = ClassicOutput();
    out << std::fixed << std::setprecision(6) << value;
    return out.str();
}

// Loses digits beyond the sixth: 1234567 becomes 1.23457e+06.
std::string FormatDefault(double value)
{
    std::ostringstream out = ClassicOutput();
    out << value;
    return out.str();
}

}  // namespace Tavrik
