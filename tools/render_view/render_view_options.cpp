// Parsing render_view's arguments.
#include "tools/render_view/render_view_options.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cmath>
#include <cstdlib>

namespace Tavrik::RenderView {

// Turns the argument strings into an Options value in one pass, then checks that the required ones
// were given. Flags are matched through a table of member pointers; any other option takes the
// argument after it, which small helpers read as a number, a pair or one of a list of words. The
// first bad argument ends the parse with a message, and fields may by then hold refused values, so
// the options are meaningful only after a true return.
const char* const kUsage =
    "usage: render_view --data DIR --center LON,LAT --scale N --size WxH --out FILE.png\n"
    "                   [--scheme day|dusk|night] [--shallow M --safety-contour M --deep M --safety-depth M]\n"
    "                   [--two-shades] [--category base|standard|all] [--boundaries plain|symbolized]\n"
    "                   [--points simplified|paper] [--data-quality] [--no-date-filter]\n"
    "                   [--no-soundings] [--no-text]\n"
    "                   [--pixel-size MM] [--probe LON,LAT]... [--timings]";

namespace {

// The whole text must be a finite number: "12m" leaves characters unread, "1e999" overflows and
// sets errno, and "inf" and "nan" are dropped by isfinite. errno is cleared first because strtod
// does not reset it on success.
bool Number(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Splits at the first separator, so "800x600" gives 800 and 600, while "1,2,3" fails because "2,3"
// is not one number.
bool Pair(const std::string& text, char separator, double& a, double& b) {
    const std::size_t at = text.find(separator);
    return at != std::string::npos && Number(text.substr(0, at), a) && Number(text.substr(at + 1), b);
}

// The index is the word's place in the list, which callers turn into a setting. Without a match it
// equals the length of the list and must not be used.
bool Choice(const std::string& text, std::initializer_list<const char*> names, int& index) {
    index = 0;
    for (const char* name : names) {
        if (text == name) return true;
        ++index;
    }
    return false;
}

// The options that take no value.
struct Flag {
    const char* name;
    bool Options::*field;
};
const Flag kFlags[] = {
    {"--two-shades", &Options::twoShades},   {"--data-quality", &Options::dataQuality},
    {"--no-date-filter", &Options::noDateFilter}, {"--no-soundings", &Options::noSoundings},
    {"--no-text", &Options::noText},         {"--timings", &Options::timings},
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    bool haveCenter = false;
    bool haveSize = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Flags are tried before a value is fetched, so one may stand last on the command line.
        if (const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                           [&](const Flag& f) { return name == f.name; });
            flag != std::end(kFlags)) {
            options.*(flag->field) = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
            return false;
        }
        // The value is taken whatever it starts with, which lets a western longitude such as
        // "-70.5,42" through.
        const std::string& value = arguments[++i];
        double a = 0;
        double b = 0;
        int choice = 0;
        bool ok = true;
        if (name == "--data") {
            options.dataFolder = value;
        } else if (name == "--center") {
            // The Mercator projection runs to infinity at the poles, hence the latitude limit.
            ok = Pair(value, ',', options.centerLon, options.centerLat) && std::fabs(options.centerLat) < 85 &&
                 std::fabs(options.centerLon) <= 180;
            // Kept apart from the coordinates because 0,0 is a valid centre and cannot be told
            // from the defaults.
            haveCenter = ok;
        } else if (name == "--scale") {
            ok = Number(value, options.scale) && options.scale >= 100;
        } else if (name == "--size") {
            // Sizes are read as doubles, so the floor tests are what refuse "800.5x600".
            ok = Pair(value, 'x', a, b) && a >= 1 && b >= 1 && a <= 16384 && b <= 16384 && a == std::floor(a) &&
                 b == std::floor(b);
            options.width = static_cast<std::int32_t>(a);
            options.height = static_cast<std::int32_t>(b);
            haveSize = ok;
        } else if (name == "--out") {
            options.out = value;
        } else if (name == "--scheme") {
            ok = Choice(value, {"day", "dusk", "night"}, choice);
            options.scheme = static_cast<std::uint8_t>(choice);
        } else if (name == "--shallow" || name == "--safety-contour" || name == "--deep" || name == "--safety-depth") {
            // The four depths share one check and differ only in the field chosen below. Zero is a
            // depth in its own right, distinct from an option not given, which leaves its field
            // empty.
            ok = Number(value, a) && a >= 0;
            (name == "--shallow" ? options.shallow
             : name == "--deep" ? options.deep
             : name == "--safety-depth" ? options.safetyDepth
                                        : options.safetyContour) = a;
        } else if (name == "--category") {
            ok = Choice(value, {"base", "standard", "all"}, choice);
            // Categories count from 1: "standard" has index 1 and is stored as 2.
            options.category = static_cast<std::uint8_t>(choice + 1);
        } else if (name == "--boundaries") {
            ok = Choice(value, {"plain", "symbolized"}, choice);
            options.symbolizedBoundaries = choice == 1;
        } else if (name == "--points") {
            ok = Choice(value, {"simplified", "paper"}, choice);
            // Here the first word means true, unlike --boundaries, where the second does.
            options.simplifiedPoints = choice == 0;
        } else if (name == "--pixel-size") {
            ok = Number(value, a) && a > 0.01 && a < 10;
            options.pixelSizeMm = static_cast<float>(a);
        } else if (name == "--probe") {
            ok = Pair(value, ',', a, b);
            // Probes add up in the order given, while another option given twice keeps its last
            // value.
            options.probes.emplace_back(a, b);
        } else {
            error = "unknown argument " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // Checked after the loop, so the options may come in any order. An accepted scale is at least
    // 100, so zero here means that none was given.
    if (options.dataFolder.empty() || !haveCenter || options.scale <= 0 || !haveSize || options.out.empty()) {
        error = "--data, --center, --scale, --size and --out are required";
        return false;
    }
    return true;
}

}  // namespace Tavrik::RenderView
