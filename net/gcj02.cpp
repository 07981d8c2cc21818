// The widely published WGS-84 to GCJ-02 conversion on the Krasovsky ellipsoid.
#include "net/gcj02.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace Tavrik {

std::vector<DoubleRect> g_gcjExclusions;

namespace {

// sin and cos take radians while positions arrive in degrees, hence the factor kPi / 180 on the
// way in and 180 / kPi on the way out.
constexpr double kPi = 3.141592653589793;
constexpr double kKrasovskyA = 6378245.0;
constexpr double kKrasovskyEe = 0.006693421622965943;
constexpr double kMeridianFactor = 6335552.717000426;  // a × (1 − ee)

// The shifted area, bounds excluded.
constexpr double kMinLongitude = 73.66;
constexpr double kMaxLongitude = 135.05;
constexpr double kMinLatitude = 3.86;
constexpr double kMaxLatitude = 53.55;

// Exclusion rectangles hold longitude in X and latitude in Y. The bounds test is written as a
// negated "inside", so a NaN coordinate fails it and the position stays unshifted.
bool IsShifted(double latitude, double longitude) {
    if (!(longitude > kMinLongitude && longitude < kMaxLongitude && latitude > kMinLatitude && latitude < kMaxLatitude)) {
        return false;
    }
    for (const DoubleRect& rect : g_gcjExclusions) {
        if (rect.minX <= longitude && longitude <= rect.maxX && rect.minY <= latitude && latitude <= rect.maxY) {
            return false;
        }
    }
    return true;
}

// The ripple both terms share; it depends on x alone and vanishes at whole and half degrees.
double Wave(double x) { return (20 * std::sin(6 * kPi * x) + 20 * std::sin(2 * kPi * x)) * 2 / 3; }

// Northward offset in metres, for x degrees east of 105° E and y degrees north of 35° N; at that
// origin it is -100.
double LatitudeTerm(double x, double y) {
    return -100 + 2 * x + 3 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x)) + Wave(x) +
           (20 * std::sin(kPi * y) + 40 * std::sin(kPi * y / 3)) * 2 / 3 +
           (160 * std::sin(kPi * y / 12) + 320 * std::sin(kPi * y / 30)) * 2 / 3;
}

// Eastward offset in metres with the same x and y; 300 at the origin.
double LongitudeTerm(double x, double y) {
    return 300 + x + 2 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x)) + Wave(x) +
           (20 * std::sin(kPi * x) + 40 * std::sin(kPi * x / 3)) * 2 / 3 +
           (150 * std::sin(kPi * x / 12) + 300 * std::sin(kPi * x / 30)) * 2 / 3;
}

}  // namespace

void WgsToGcj(double latitude, double longitude, double& outLatitude, double& outLongitude) {
    // The inputs are copies, so a caller may pass the same variables for input and output.
    outLatitude = latitude;
    outLongitude = longitude;
    if (!IsShifted(latitude, longitude)) {
        return;
    }
    const double x = longitude - 105;
    const double y = latitude - 35;
    const double phi = latitude * kPi / 180;
    const double m = 1 - kKrasovskyEe * std::sin(phi) * std::sin(phi);
    const double s = std::sqrt(m);
    // Metres become degrees by dividing by the length of one degree, taken from the meridian
    // radius of curvature here and from the radius of the parallel below. At 35° N, 105° E a
    // degree is about 110,943 m north and 91,290 m east, so -100 m gives -0.0009° and 300 m gives
    // 0.0033°.
    outLatitude = latitude + LatitudeTerm(x, y) * 180 / (kMeridianFactor / (m * s) * kPi);
    outLongitude = longitude + LongitudeTerm(x, y) * 180 / (kKrasovskyA / s * std::cos(phi) * kPi);
}

void LoadGcjExclusions(std::string_view text) {
    // Cleared first, so that each early return leaves an empty table and not the previous one.
    g_gcjExclusions.clear();
    // With exceptions switched off, malformed text yields a discarded value, tested next, instead
    // of throwing.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return;
    }
    const auto exclude = root.find("exclude");
    if (exclude == root.end() || !exclude->is_array()) {
        return;
    }
    for (const nlohmann::json& element : *exclude) {
        // Size and types are checked before get<double>, which throws on a value that is not a
        // number.
        if (!element.is_array() || element.size() != 4 ||
            !std::all_of(element.begin(), element.end(), [](const nlohmann::json& v) { return v.is_number(); })) {
            g_gcjExclusions.clear();
            return;
        }
        g_gcjExclusions.push_back(DoubleRect{element[0].get<double>(), element[1].get<double>(),
                                             element[2].get<double>(), element[3].get<double>()});
    }
}

}  // namespace Tavrik
