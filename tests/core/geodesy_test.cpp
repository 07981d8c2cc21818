/*
 * Checks the ellipsoid calculations and the angle normalization against values obtained another
 * way: numerical integration, the Mercator projection and known lengths. Units and order differ
 * between the calls. MeridianArc and IsometricLatitude take radians, RhumbLine takes degrees with
 * latitude first, and the projection's Forward takes degrees with longitude first. Swapping any of
 * these gives plausible but wrong figures.
 */
#include "core/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/mercator_projection.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kA = 6378137.0;
constexpr double kOneDegreeOfEquator = kA * kPi / 180.0;  // 111 319.49 m

double Radians(double degrees) { return degrees * kPi / 180.0; }

// The meridian arc integrated numerically from the radius of curvature of the meridian,
// independent of the series that Geodesy uses.
double MeridianArcByIntegration(const Geodesy& geodesy, double latitude) {
  constexpr int kIntervals = 2000;  // Simpson's rule: far below a millimetre at this count
  // Radius of curvature of the meridian at phi. With e2 = 0 it is a everywhere, so the arc becomes
  // a times the latitude and the function serves the sphere as well.
  const auto rho = [&geodesy](double phi) {
    const double s = std::sin(phi);
    return geodesy.a * (1.0 - geodesy.e2) / std::pow(1.0 - geodesy.e2 * s * s, 1.5);
  };
  // Negative for a southern latitude, which makes the whole integral negative, matching the sign
  // of MeridianArc.
  const double h = latitude / kIntervals;
  double sum = rho(0.0) + rho(latitude);
  // Inner points are weighted 4, 2, 4 and so on, and the two ends 1. This pattern needs an even
  // number of intervals.
  for (int i = 1; i < kIntervals; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * rho(i * h);
  return sum * h / 3.0;
}

TEST(Geodesy, DefaultIsWgs84) {
  const Geodesy& geodesy = Geodesy::DefaultInstance();
  EXPECT_EQ(geodesy.a, kA);
  EXPECT_EQ(geodesy.f, 0.0033528106647474805);
  // e and e2 follow from f by e2 = f * (2 - f), so they are compared with a tolerance for
  // rounding, while a and f must match exactly.
  EXPECT_NEAR(geodesy.e, 0.08181919084262149, 1e-16);
  EXPECT_NEAR(geodesy.e2, 0.006694379990141316, 1e-17);
}

TEST(Geodesy, SetEllipsoid) {
  Geodesy geodesy;
  geodesy.SetEllipsoid(kA, 298.257223563);  // an inverse flattening
  EXPECT_NEAR(geodesy.f, 0.0033528106647474805, 1e-18);
  // A second argument of 0 selects a sphere and is not inverted. The eccentricity is then 0 and
  // the arc is the radius times the angle.
  geodesy.SetEllipsoid(kA, 0.0);
  EXPECT_EQ(geodesy.e, 0.0);
  EXPECT_EQ(geodesy.A0, 1.0);
  EXPECT_NEAR(geodesy.MeridianArc(Radians(45.0)), kA * Radians(45.0), 1e-6);
  // On a sphere the isometric latitude is ln(tan(45 + latitude / 2)) in degrees, which for 45
  // gives the tangent of 67.5.
  EXPECT_NEAR(geodesy.IsometricLatitude(Radians(45.0)), std::log(std::tan(Radians(67.5))), 1e-12);
}

TEST(Geodesy, MeridianArcAgreesWithIntegration) {
  Geodesy geodesy;
  // A fixed figure in metres, so that a mistake shared by the series and the integration would
  // still show.
  EXPECT_NEAR(geodesy.MeridianArc(Radians(1.0)), 110574.39, 0.01);
  for (const double latitude : {1.0, 10.0, 38.5, 45.0, 60.0, 85.0, 90.0, -30.0}) {
    EXPECT_NEAR(geodesy.MeridianArc(Radians(latitude)), MeridianArcByIntegration(geodesy, Radians(latitude)), 1e-3)
        << latitude;
  }
}

TEST(Geodesy, IsometricLatitudeIsTheMercatorNorthing) {
  const Geodesy geodesy;
  const MercatorProjection& projection = MercatorProjection::DefaultInstance();
  // The poles are left out because the isometric latitude grows without bound there.
  for (const double latitude : {-80.0, -12.5, 0.0, 38.5, 60.0}) {
    double x = 0.0;
    double y = 0.0;
    projection.Forward(0.0, latitude, x, y);
    EXPECT_NEAR(geodesy.IsometricLatitude(Radians(latitude)) * kA, y, 1e-6) << latitude;
  }
}

// One expected rhumb line: positions in degrees, course in degrees clockwise from north, distance
// in metres.
struct RhumbCase {
  const char* name;
  double lat1, lon1, lat2, lon2;
  double course;
  double distance;
};

TEST(Geodesy, RhumbLineFigures) {
  const Geodesy geodesy;
  const double m1 = geodesy.MeridianArc(Radians(1.0));
  const double m10 = geodesy.MeridianArc(Radians(10.0));
  const double m90 = geodesy.MeridianArc(Radians(90.0));
  // The shorter way round is expected: 179 to -179 is 2 degrees east, not 358 west. 359 to -359 is
  // a difference of -718, which two full turns bring to 2. Longitude means nothing at a pole, so
  // leaving one runs straight along a meridian even with 50 degrees between the longitudes.
  // Coinciding positions give course 0 and distance 0.
  const RhumbCase cases[] = {
      {"east along the equator", 0, 0, 0, 1, 90, kOneDegreeOfEquator},
      {"west along the equator", 0, 1, 0, 0, 270, kOneDegreeOfEquator},
      {"north along a meridian", 0, 0, 1, 0, 0, m1},
      {"south along a meridian", 1, 0, 0, 0, 180, m1},
      {"east across 180", 0, 179, 0, -179, 90, 2 * kOneDegreeOfEquator},
      {"west across 180", 0, -179, 0, 179, 270, 2 * kOneDegreeOfEquator},
      {"to the north pole", 10, 0, 90, 0, 0, m90 - m10},
      {"from the north pole", 90, 0, 10, 50, 180, m90 - m10},
      {"from the south pole", -90, 0, -10, 50, 0, m90 - m10},
      {"to the south pole", -10, 0, -90, 0, 180, m90 - m10},
      {"pole to the same pole", 90, 0, 90, 120, 0, 0},
      {"equal positions", 38.5, 118.6, 38.5, 118.6, 0, 0},
      {"longitudes beyond 180", 0, 359, 0, -359, 90, 2 * kOneDegreeOfEquator},
  };
  for (const RhumbCase& c : cases) {
    // Neither result can be -1, so a value the call failed to write is noticed.
    double course = -1.0;
    double distance = -1.0;
    ASSERT_TRUE(geodesy.RhumbLine(c.lat1, c.lon1, c.lat2, c.lon2, course, distance)) << c.name;
    EXPECT_NEAR(course, c.course, 1e-9) << c.name;
    EXPECT_NEAR(distance, c.distance, 1e-6) << c.name;
  }
  double course = 0.0;
  double distance = 0.0;
  geodesy.RhumbLine(0, 0, 0, 1, course, distance);
  // The table takes its equator length from kOneDegreeOfEquator; this literal figure checks that
  // constant too.
  EXPECT_NEAR(distance, 111319.49, 0.01);
}

TEST(Geodesy, RhumbLineRefusesLatitudesBeyondThePoles) {
  const Geodesy geodesy;
  // Each pair holds the two latitudes. NAN compares false with everything, so a plain test for
  // "greater than 90" would let it through.
  const double latitudes[][2] = {{95, 0}, {0, -90.5}, {NAN, 0}, {0, NAN}};
  for (const auto& pair : latitudes) {
    double course = 123.0;
    double distance = 456.0;
    EXPECT_FALSE(geodesy.RhumbLine(pair[0], 10, pair[1], 20, course, distance));
    // A refused call leaves both results as they were.
    EXPECT_EQ(course, 123.0);
    EXPECT_EQ(distance, 456.0);
  }
}

// Off the special directions the course is the direction of the straight line on the Mercator
// chart, and the distance the meridian arc divided by the cosine of the course.
TEST(Geodesy, RhumbLineGeneralCourseMatchesTheMercatorChart) {
  const MercatorProjection& projection = MercatorProjection::DefaultInstance();
  for (const bool sphere : {false, true}) {
    Geodesy geodesy;
    // A copy, since the default instance is shared and SetSphere must change only this chart.
    // Chart and geodesy have to use the same figure of the earth for the courses to agree.
    MercatorProjection chart = projection;
    if (sphere) {
      geodesy.SetEllipsoid(kA, 0.0);
      chart.SetSphere();
    }
    // The lines run in all four quadrants, across 180 and across the equator. None keeps its
    // latitude, because the distance check divides by the cosine of the course, which is 0 for due
    // east or west.
    const double quadrants[][4] = {
        {30, 10, 40, 20}, {30, 10, 40, 0}, {30, 10, 20, 20}, {30, 10, 20, 0}, {-60, 170, -50, -175}, {45, -5, -45, 5}};
    for (const auto& q : quadrants) {
      double course = 0.0;
      double distance = 0.0;
      ASSERT_TRUE(geodesy.RhumbLine(q[0], q[1], q[2], q[3], course, distance));
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      chart.Forward(q[1], q[0], x1, y1);
      chart.Forward(q[3], q[2], x2, y2);
      double dx = x2 - x1;
      // Takes the shorter way across the edge of the chart: from 170 to -175 the raw difference is
      // -345 degrees of width, which becomes +15.
      if (dx > kPi * kA) dx -= 2 * kPi * kA;
      if (dx < -kPi * kA) dx += 2 * kPi * kA;
      // The east component comes first in atan2, so the angle is measured clockwise from north: dx
      // > 0 with dy = 0 gives 90.
      const double expected = Tavrik::NormalizeAngle360(std::atan2(dx, y2 - y1) * 180.0 / kPi);
      EXPECT_NEAR(course, expected, 1e-9) << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
      EXPECT_GE(course, 0.0);
      EXPECT_LT(course, 360.0);
      const double arc = MeridianArcByIntegration(geodesy, Radians(q[2])) - MeridianArcByIntegration(geodesy, Radians(q[0]));
      EXPECT_NEAR(distance, std::abs(arc / std::cos(Radians(course))), 1e-3);
    }
  }
}

TEST(Angles, Normalization) {
  struct Case {
    double input;
    double longitude;
    double angle;
  };
  // Longitudes fall in [-180, 180) and angles in [0, 360), so 180 turns into -180 as a longitude
  // and stays 180 as an angle. The inputs and results are exact in binary, which allows comparison
  // without a tolerance.
  const Case cases[] = {
      {190, -170, 190},   {-190, 170, 170}, {180, -180, 180},     {540, -180, 180}, {-180, -180, 180},
      {-90, -90, 270},    {720, 0, 0},      {359.5, -0.5, 359.5}, {0, 0, 0},        {-360, 0, 0},
      {179.5, 179.5, 179.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tavrik::NormalizeLongitude(c.input), c.longitude) << c.input;
    EXPECT_EQ(Tavrik::NormalizeAngle360(c.input), c.angle) << c.input;
  }
}

// A remainder just below 0 would round to 360 itself when 360 is added.
TEST(Angles, TinyNegativeAngleStaysBelow360) {
  // Doubles near 360 lie about 5.7e-14 apart, so -1e-20 + 360 is exactly 360 and would leave the
  // half-open range.
  const double angle = Tavrik::NormalizeAngle360(-1e-20);
  EXPECT_GE(angle, 0.0);
  EXPECT_LT(angle, 360.0);
}

}  // namespace
