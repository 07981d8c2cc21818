// The EPSG table and the projections made from it.
#include "auxdata/epsg_table.h"
#include "auxdata/projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tavrik {
namespace {

TEST(EpsgTable, HeldCodesGiveTheirDefinitionsAndOthersNothing) {
    struct Case {
        int code;
        const char* definition;
    };
    const Case cases[] = {
        {3395, "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs"},
        {3857, "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext  +no_defs"},
        {3785, "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext  +no_defs"},
        {4326, "+proj=longlat +datum=WGS84 +no_defs"},
        {4490, "+proj=longlat +ellps=GRS80 +no_defs"},
        {32650, "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs"},
        {32766, "+proj=tmerc +lat_0=0 +lon_0=36 +k=0.9996 +x_0=500000 +y_0=10000000 +datum=WGS84 +units=m +no_defs"},
        {4549, "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"},
        {1999, ""},
        {32767, ""},
        {10000, ""},
        {6000, ""},
        {0, ""},
        {-3857, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EpsgToProj4(c.code), c.definition) << c.code;
    EXPECT_NE(EpsgToProj4(2000).find("+proj=tmerc +lat_0=0 +lon_0=-62"), std::string::npos);
}

TEST(EpsgTable, DefinitionsAreAcceptedByProj) {
    // Every tenth held code: making a system costs PROJ a database look-up or two.
    constexpr int kSampleStep = 10;
    int held = 0;
    for (int code = 2000; code <= 32766; ++code) {
        const std::string definition = EpsgToProj4(code);
        if (definition.empty()) continue;
        if (held++ % kSampleStep == 0) {
            EXPECT_TRUE(Projection(definition).IsValid()) << code << ": " << definition;
        }
    }
    // PROJ's database holds several thousand of these codes; none lies between 6000 and 19999.
    EXPECT_GT(held, 4000);
    for (int code = 6000; code <= 19999; ++code) EXPECT_TRUE(EpsgToProj4(code).empty()) << code;
}

TEST(Projection, UnknownCodeKeepsThePreviousSystem) {
    Projection projection;
    EXPECT_FALSE(projection.IsValid());
    ASSERT_TRUE(projection.InitFromEpsg(4326));
    PJ* before = projection.Crs();
    EXPECT_TRUE(projection.IsLatLong());
    EXPECT_FALSE(projection.InitFromEpsg(10000));
    EXPECT_EQ(projection.Crs(), before);
    ASSERT_TRUE(projection.InitFromEpsg(3857));
    EXPECT_FALSE(projection.IsLatLong());
    EXPECT_DOUBLE_EQ(projection.maxLatitude, 85.08405905);
}

TEST(Projection, RejectedTextsLeaveNoSystem) {
    for (const char* text : {"", "+proj=nonsense", "+proj=merc +a=-1", "hello"})
        EXPECT_FALSE(Projection(text).IsValid()) << text;
    EXPECT_TRUE(Projection("+proj=longlat +ellps=krass +towgs84=15.8,-154.4,-82.3 +no_defs").IsLatLong());
}

TEST(ProjectionTransform, DegreesInMetresOutAndFailuresAreNotFinite) {
    const Projection lonLat("+proj=longlat +datum=WGS84 +no_defs");
    Projection world;
    ASSERT_TRUE(world.InitFromEpsg(3395));
    Projection web;
    ASSERT_TRUE(web.InitFromEpsg(3857));
    const ProjectionTransform toWorld(lonLat, world);
    const ProjectionTransform toWeb(lonLat, web);
    ASSERT_TRUE(toWorld.IsValid() && toWeb.IsValid());
    double x = 120.0;
    double y = 38.0;
    ASSERT_TRUE(toWeb.Transform(x, y));
    EXPECT_NEAR(x, 13358338.895192828, 1e-6);
    EXPECT_NEAR(y, 4579425.812870008, 1e-6);
    double wx = 120.0;
    double wy = 38.0;
    ASSERT_TRUE(toWorld.Transform(wx, wy));
    EXPECT_NEAR(wx, x, 1e-6);
    EXPECT_LT(wy, y - 20000);  // the ellipsoid's parallels lie closer to the equator

    // A point behind an orthographic view has no image; the next one is unaffected.
    const ProjectionTransform toOrtho(lonLat, Projection("+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84"));
    double bx = 170.0;
    double by = 0.0;
    EXPECT_FALSE(toOrtho.Transform(bx, by));
    EXPECT_EQ(bx, 170.0);
    double fx = 10.0;
    double fy = 0.0;
    EXPECT_TRUE(toOrtho.Transform(fx, fy));
    EXPECT_TRUE(std::isfinite(fx));
}

}  // namespace
}  // namespace Tavrik
