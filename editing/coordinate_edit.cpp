// The vertex commands without the window; see coordinate_edit.h.
#include "editing/coordinate_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/arc_points.h"
#include "core/code_page.h"
#include "core/geodesy.h"
#include "core/mercator_projection.h"
#include "core/position_text.h"
#include "core/view_transform.h"
#include "portrayal/view/world_coordinates.h"

std::vector<Tavrik::IntPoint> ToFixedPoints(const std::vector<WorldPoint>& vertices)
{
    std::vector<Tavrik::IntPoint> points;
    points.reserve(vertices.size());
    for (const WorldPoint& v : vertices) points.push_back(Tavrik::WorldToFixed(v.x, v.y));
    return points;
}

std::vector<WorldPoint> WithoutSelected(const std::vector<WorldPoint>& vertices, const std::set<std::int32_t>& selected)
{
    std::vector<WorldPoint> kept;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (selected.count(static_cast<std::int32_t>(i)) == 0) kept.push_back(vertices[i]);
    }
    return kept;
}

namespace {

// The editors show a latitude in degrees and minutes to three decimals of the minute, so a
// vertex on the charts' limit (85°05.0435′) reads "85°05.044N", 0.9 m beyond it: a latitude
// within half that last digit of the limit is the limit itself (the projection puts it there),
// so that the editor takes back the text it shows.
constexpr double kShownLatitudeSlack = 0.0005 / 60.0;

bool IsChartLatitude(double degrees)
{
    return std::fabs(degrees) <= MercatorProjection::kLatitudeLimit + kShownLatitudeSlack;
}

}  // namespace

std::optional<WorldPoint> ParseTypedVertex(const std::u16string& longitude, const std::u16string& latitude,
                                           const MercatorProjection& projection, const char*& error)
{
    double lon = 0;
    double lat = 0;
    // A text past the ends of the charts' world ("200", "89", or "7623.500W" typed without its
    // degree sign) is refused as one that does not parse: projected, it would become the edge of
    // the world, hundreds of kilometres from the place typed.
    if (!Tavrik::ParseLatLon(longitude, &lon) || !Tavrik::IsLongitude(lon)) {
        error = kBadLongitude;
        return std::nullopt;
    }
    if (!Tavrik::ParseLatLon(latitude, &lat) || !IsChartLatitude(lat)) {
        error = kBadLatitude;
        return std::nullopt;
    }
    error = nullptr;
    WorldPoint vertex;
    projection.Forward(lon, lat, vertex.x, vertex.y);
    return vertex;
}

void VertexTexts(const WorldPoint& vertex, const MercatorProjection& projection, bool dms, std::u16string& longitude,
                 std::u16string& latitude)
{
    double lon = 0;
    double lat = 0;
    projection.Inverse(vertex.x, vertex.y, lon, lat);
    if (dms) {
        longitude = Tavrik::FormatDms(lon);
        latitude = Tavrik::FormatDms(lat);
        return;
    }
    longitude = Tavrik::Utf8ToWide(Tavrik::FormatLonDm(lon), Tavrik::kCodePageAnsi);
    latitude = Tavrik::Utf8ToWide(Tavrik::FormatLatDm(lat), Tavrik::kCodePageAnsi);
}

std::vector<WorldPoint> InsertImported(const std::vector<WorldPoint>& vertices, const std::vector<WorldPoint>& imported,
                                       std::int32_t currentVertex)
{
    std::vector<WorldPoint> result = vertices;
    const std::size_t at = currentVertex < 0 ? vertices.size()
                                              : std::min(static_cast<std::size_t>(currentVertex), vertices.size());
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), imported.begin(), imported.end());
    return result;
}

std::vector<WorldPoint> RectangleVertices(const WorldPoint& a, const WorldPoint& b)
{
    const double minX = std::min(a.x, b.x);
    const double maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y);
    const double maxY = std::max(a.y, b.y);
    return {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
}

std::vector<Tavrik::IntPoint> RectangleFixedPoints(const std::vector<WorldPoint>& corners)
{
    std::vector<Tavrik::IntPoint> points;
    for (const WorldPoint& c : corners)
        points.push_back({static_cast<std::int32_t>(std::trunc(c.x * 100)), static_cast<std::int32_t>(std::trunc(c.y * 100))});
    return points;
}

std::vector<WorldPoint> CircleVertices(const WorldPoint& centre, const WorldPoint& rim, const ViewTransform& view)
{
    const Tavrik::IntPoint c = view.WorldToScreen(centre.x, centre.y);
    const Tavrik::IntPoint p = view.WorldToScreen(rim.x, rim.y);
    const double radius = std::hypot(static_cast<double>(p.x) - c.x, static_cast<double>(p.y) - c.y);
    std::vector<std::int32_t> screen;
    Tavrik::ArcPoints(c.x, c.y, radius, 0, 360, kCircleSteps, screen);
    std::vector<WorldPoint> vertices;
    for (std::size_t i = 0; i + 1 < screen.size(); i += 2) {
        WorldPoint w;
        view.ScreenToWorld(screen[i], screen[i + 1], w.x, w.y);
        vertices.push_back(w);
    }
    return vertices;
}

std::u16string BearingDistanceLabel(const WorldPoint& from, const WorldPoint& to,
                                    const MercatorProjection& projection, const Geodesy& geodesy)
{
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
    projection.Inverse(from.x, from.y, lon1, lat1);
    projection.Inverse(to.x, to.y, lon2, lat2);
    double course = 0;
    double distance = 0;
    if (!geodesy.RhumbLine(lat1, lon1, lat2, lon2, course, distance)) return {};
    constexpr double kMetresPerNauticalMile = 1852.0;
    char label[128];
    if (distance >= 1000) {
        std::snprintf(label, sizeof label, "%.1f度,%.1f海里", course, distance / kMetresPerNauticalMile);
    } else {
        std::snprintf(label, sizeof label, "%.1f度,%.1f米", course, distance);
    }
    return Tavrik::FromUtf8(label);
}
