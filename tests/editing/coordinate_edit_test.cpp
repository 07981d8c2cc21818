// The vertex commands without the window: the bearing-and-distance label's two forms, typed
// coordinates (the first bad or out-of-range text stops the command), deleting and importing vertices, and the
// rectangle and circle of a notice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/code_page.h"
#include "core/geodesy.h"
#include "core/mercator_projection.h"
#include "core/view_transform.h"
#include "editing/coordinate_edit.h"

namespace {

const MercatorProjection& Projection() { return MercatorProjection::DefaultInstance(); }

// A point `metres` due north of `from` on the rhumb line.
WorldPoint North(const WorldPoint& from, double metres)
{
    double lon = 0, lat = 0;
    Projection().Inverse(from.x, from.y, lon, lat);
    // One metre of meridian is about 1/111320 degree here; refine with the geodesy's distance.
    double dLat = metres / 111320.0;
    for (int i = 0; i < 20; ++i) {
        double course = 0, distance = 0;
        Geodesy::DefaultInstance().RhumbLine(lat, lon, lat + dLat, lon, course, distance);
        dLat *= metres / distance;
    }
    WorldPoint to;
    Projection().Forward(lon, lat + dLat, to.x, to.y);
    return to;
}

TEST(CoordinateEdit, TheLabelTurnsFromMetresToNauticalMilesAt1000Metres)
{
    WorldPoint a;
    Projection().Forward(118.6, 38.5, a.x, a.y);
    const Geodesy& geodesy = Geodesy::DefaultInstance();
    EXPECT_EQ(BearingDistanceLabel(a, North(a, 999.9), Projection(), geodesy), Tavrik::FromUtf8("0.0度,999.9米"));
    EXPECT_EQ(BearingDistanceLabel(a, North(a, 1852), Projection(), geodesy), Tavrik::FromUtf8("0.0度,1.0海里"));
    EXPECT_EQ(BearingDistanceLabel(North(a, 1000.5), a, Projection(), geodesy), Tavrik::FromUtf8("180.0度,0.5海里"));
}

TEST(CoordinateEdit, TypedCoordinatesParseInEveryFormAndStopAtTheFirstBadOne)
{
    const char* error = nullptr;
    const auto vertex = ParseTypedVertex(Tavrik::FromUtf8("118°42'58.2\""), u"38 33 57.0", Projection(), error);
    ASSERT_TRUE(vertex.has_value());
    double lon = 0, lat = 0;
    Projection().Inverse(vertex->x, vertex->y, lon, lat);
    EXPECT_NEAR(lon, 118 + 42 / 60.0 + 58.2 / 3600, 1e-7);
    EXPECT_NEAR(lat, 38 + 33 / 60.0 + 57.0 / 3600, 1e-7);
    const auto west = ParseTypedVertex(Tavrik::FromUtf8("118°42.582W"), u"38.5", Projection(), error);
    ASSERT_TRUE(west.has_value());
    EXPECT_LT(west->x, 0);

    EXPECT_FALSE(ParseTypedVertex(u"abc", u"also bad", Projection(), error).has_value());
    EXPECT_STREQ(error, kBadLongitude);
    EXPECT_FALSE(ParseTypedVertex(u"118.5", u"-38.5N", Projection(), error).has_value());
    EXPECT_STREQ(error, kBadLatitude);

    // Beyond ±180° or the charts' ±85.08405905° a text names no place the charts hold: projected,
    // it would be the edge of the world, hundreds of kilometres away. Degrees and minutes typed
    // without the degree sign read as degrees. A latitude the editor shows for a vertex on the
    // limit ("85°05.044N", the limit rounded to the shown minute) is the limit.
    const struct {
        const char* longitude;
        const char* latitude;
        const char* error;  // null: accepted
    } ranges[] = {{"7623.500W", "3855.300N", kBadLongitude}, {"200", "95", kBadLongitude},
                  {"-180.001", "0", kBadLongitude},       {"118°42.582E", "3855.300N", kBadLatitude},
                  {"118.5", "-90.5", kBadLatitude},         {"180", "89", kBadLatitude},
                  {"0", "89.5", kBadLatitude},              {"0", "-85.0841", kBadLatitude},
                  {"0", "85°05.045N", kBadLatitude},        {"180", "85.08405905", nullptr},
                  {"-180°00.000", "-85.08405905", nullptr}, {"0", "85°05.044N", nullptr},
                  {"0", "85°05'02.6\"S", nullptr}};
    for (const auto& c : ranges) {
        error = nullptr;
        const auto parsed = ParseTypedVertex(Tavrik::FromUtf8(c.longitude), Tavrik::FromUtf8(c.latitude), Projection(), error);
        EXPECT_EQ(parsed.has_value(), c.error == nullptr) << c.longitude << " " << c.latitude;
        if (c.error != nullptr) {
            EXPECT_STREQ(error, c.error) << c.longitude << " " << c.latitude;
        }
    }
    // The limit shown is stored on the limit, not beyond it.
    const auto shownLimit = ParseTypedVertex(u"0", Tavrik::FromUtf8("85°05.044N"), Projection(), error);
    ASSERT_TRUE(shownLimit.has_value());
    WorldPoint limit;
    Projection().Forward(0, MercatorProjection::kLatitudeLimit, limit.x, limit.y);
    EXPECT_EQ(shownLimit->y, limit.y);

    // The texts the editor shows parse back to the vertex, also to one on the limit (where the
    // tenth of a second shown spans 18 m of the world's northing).
    const struct {
        WorldPoint vertex;
        double metres;
    } shown[] = {{*vertex, 5.0}, {limit, 18.0}};
    for (const auto& [point, metres] : shown) {
        for (const bool dms : {false, true}) {
            std::u16string lonText, latText;
            VertexTexts(point, Projection(), dms, lonText, latText);
            const auto back = ParseTypedVertex(lonText, latText, Projection(), error);
            ASSERT_TRUE(back.has_value()) << dms;
            EXPECT_NEAR(back->x, point.x, metres);
            EXPECT_NEAR(back->y, point.y, metres);
        }
    }
}

TEST(CoordinateEdit, DeletingAndImportingKeepTheOrder)
{
    const std::vector<WorldPoint> vertices = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(WithoutSelected(vertices, {1, 3, 9}), (std::vector<WorldPoint>{{0, 0}, {2, 2}}));
    const std::vector<WorldPoint> imported = {{7, 7}, {8, 8}};
    EXPECT_EQ(InsertImported(vertices, imported, 0),
              (std::vector<WorldPoint>{{7, 7}, {8, 8}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(InsertImported(vertices, imported, -1),
              (std::vector<WorldPoint>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}, {8, 8}}));
    EXPECT_EQ(InsertImported(vertices, imported, 2),
              (std::vector<WorldPoint>{{0, 0}, {1, 1}, {7, 7}, {8, 8}, {2, 2}, {3, 3}}));
    // Rounded half away from zero, as the stores keep vertices.
    EXPECT_EQ(ToFixedPoints({{2.5, -0.125}}), (std::vector<Tavrik::IntPoint>{{250, -13}}));
}

TEST(CoordinateEdit, RectangleAndCircleMakeTheirPolygons)
{
    const std::vector<WorldPoint> corners = RectangleVertices({10.5, -3.25}, {-2.75, 8.999});
    EXPECT_EQ(corners, (std::vector<WorldPoint>{{-2.75, -3.25}, {10.5, -3.25}, {10.5, 8.999}, {-2.75, 8.999}}));
    EXPECT_EQ(RectangleFixedPoints(corners),
              (std::vector<Tavrik::IntPoint>{{-275, -325}, {1050, -325}, {1050, 899}, {-275, 899}}));

    ViewTransform view;
    view.width = 800;
    view.height = 600;
    view.Fit({1000, 1000, 3000, 3000}, 1.0);
    const WorldPoint centre{2000, 2000};
    const WorldPoint rim{2500, 2000};
    const std::vector<WorldPoint> circle = CircleVertices(centre, rim, view);
    ASSERT_GE(circle.size(), static_cast<std::size_t>(kCircleSteps));
    const double metresPerPixel = 1.0 / view.resolution;
    for (const WorldPoint& v : circle) EXPECT_NEAR(std::hypot(v.x - centre.x, v.y - centre.y), 500, 2 * metresPerPixel);
}

}  // namespace
