// Measured lengths.
#include "app/layers/measured_length.h"

#include <cstdio>

#include "core/code_page.h"
#include "core/geodesy.h"
#include "core/mercator_projection.h"

namespace Tavrik {
namespace {

// Sums rhumb-line legs and formats lengths, switching from metres to nautical miles at a threshold
// below one mile, so 1000 m reads as 0.540. World points are turned back into longitude and
// latitude before each leg is measured.
constexpr double kMetresPerNauticalMile = 1852.0;
// Lengths from here on are shown in nautical miles.
constexpr double kNauticalMileThreshold = 1000.0;

}  // namespace

double RhumbLineLength(const std::vector<WorldPoint>& points, const MercatorProjection& projection,
                       const Geodesy& geodesy)
{
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
        projection.Inverse(points[i - 1].x, points[i - 1].y, lon1, lat1);
        projection.Inverse(points[i].x, points[i].y, lon2, lat2);
        double course = 0;
        double distance = 0;
        // A leg that RhumbLine cannot measure adds nothing, and the sum goes on with the next one.
        if (geodesy.RhumbLine(lat1, lon1, lat2, lon2, course, distance)) {
            total += distance;
        }
    }
    return total;
}

std::string MeasuredLengthText(double metres)
{
    char text[64];
    if (metres >= kNauticalMileThreshold) {
        std::snprintf(text, sizeof text, "总长：%.3f海里", metres / kMetresPerNauticalMile);
    } else {
        std::snprintf(text, sizeof text, "总长：%.3f米", metres);
    }
    return text;
}

std::u16string MeasureLegText(double course, double metres)
{
    char text[128];
    // The threshold tests the unrounded length: 999.96 m stays in metres and prints as 1000.0,
    // while 1000 m prints as 0.5 nautical miles.
    if (metres >= kNauticalMileThreshold) {
        std::snprintf(text, sizeof text, "%.1f度,%.1f海里", course, metres / kMetresPerNauticalMile);
    } else {
        std::snprintf(text, sizeof text, "%.1f度,%.1f米", course, metres);
    }
    return FromUtf8(text);
}

}  // namespace Tavrik
