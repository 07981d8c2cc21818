/*
 * Tests the conversion between degrees and Mercator metres on the WGS-84 ellipsoid and on a
 * sphere, with a selectable latitude of true scale. The first tests use known figures and round
 * trips. The later ones run a grid of positions through PROJ's cs2cs program and compare the
 * results, and they are skipped when it is not installed. For these, a setup is turned both into
 * PROJ parameters and into a projection object, so the two descriptions must agree. Forward clamps
 * its input to the valid range, while Inverse does not.
 */
#include "core/mercator_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kLimit = MercatorProjection::kLatitudeLimit;
// Half the equator's length in metres, pi * 6378137: the x of longitude 180 when true scale is at
// the equator.
constexpr double kHalfWorld = 20037508.342789244;
// The inverse stops once a step of its iteration is at most 1e-6 radians. The iteration
// contracts by about e2 per step, so what remains is at most 1e-6 * e2 / (1 - e2) radians:
// 4.3 cm on the ground on WGS-84 (and nothing on the sphere, where it is exact at once).
constexpr double kInverseGroundTolerance =
    MercatorProjection::kInverseTolerance * MercatorProjection::kWgs84E2 / (1.0 - MercatorProjection::kWgs84E2) *
    MercatorProjection::kWgs84A;

struct ForwardCase {
  const char* name;
  double longitude;
  double latitude;
  double x;
  double y;
  double tolerance;
};

// At the latitude limit y equals the x of longitude 180 to within a millimetre, so the projected
// WGS-84 world is a square. Input beyond the limits lands on its edge.
TEST(MercatorProjection, ForwardFiguresOnWgs84) {
  const MercatorProjection projection;
  const ForwardCase cases[] = {
      {"east edge", 180.0, 0.0, kHalfWorld, 0.0, 1e-6},
      {"west edge", -180.0, 0.0, -kHalfWorld, 0.0, 1e-6},
      {"longitude clamped", 200.0, 0.0, kHalfWorld, 0.0, 1e-6},
      {"latitude limit", 0.0, kLimit, 0.0, 20037508.3426, 1e-3},
      {"latitude clamped north", 0.0, 89.0, 0.0, 20037508.3426, 1e-3},
      {"latitude clamped south", 0.0, -90.0, 0.0, -20037508.3426, 1e-3},
      {"default view centre", 118.60583333333334, 38.56583333333333, 13203140.971779, 4633028.939861, 1e-3},
  };
  for (const ForwardCase& c : cases) {
    double x = 0.0;
    double y = 0.0;
    projection.Forward(c.longitude, c.latitude, x, y);
    EXPECT_NEAR(x, c.x, c.tolerance) << c.name;
    EXPECT_NEAR(y, c.y, c.tolerance) << c.name;
  }
  double xLimit = 0.0;
  double yLimit = 0.0;
  double yBeyond = 0.0;
  projection.Forward(0.0, kLimit, xLimit, yLimit);
  projection.Forward(0.0, 89.0, xLimit, yBeyond);
  // Exact equality holds because 89 degrees is clamped to the limit before the computation, so
  // both calls work on the same number.
  EXPECT_EQ(yLimit, yBeyond);
}

// With true scale at the equator, k, the radius that scales the map, equals the semi-axis a. Exact
// comparison is intended, as these values are constants.
TEST(MercatorProjection, DefaultInstanceIsWgs84AtTheEquator) {
  const MercatorProjection& projection = MercatorProjection::DefaultInstance();
  EXPECT_EQ(projection.a, 6378137.0);
  EXPECT_EQ(projection.e, 0.08181919084262149);
  EXPECT_EQ(projection.e2, 0.006694379990141316);
  EXPECT_EQ(projection.lat0, 0.0);
  EXPECT_EQ(projection.k, 6378137.0);
}

TEST(MercatorProjection, SphereForward) {
  MercatorProjection projection;
  projection.SetSphere();
  EXPECT_EQ(projection.e, 0.0);
  double x = 0.0;
  double y = 0.0;
  projection.Forward(0.0, 45.0, x, y);
  // On the sphere y = a * ln(tan(45 + latitude/2)), so latitude 45 needs the tangent of 67.5
  // degrees and gives about 5,621,521 m.
  EXPECT_NEAR(y, 6378137.0 * std::log(std::tan(67.5 * std::numbers::pi / 180.0)), 1e-6);
  projection.SetWgs84();
  EXPECT_EQ(projection.e, MercatorProjection::kWgs84E);
  EXPECT_EQ(projection.e2, MercatorProjection::kWgs84E2);
}

TEST(MercatorProjection, TrueScaleLatitude) {
  struct Case {
    double requested;
    double stored;
  };
  // Requests within a hair of the equator are stored as exactly 0, and the poles are pulled back
  // to the latitude limit, since the parallel's radius, and with it the scale, would shrink to
  // zero there.
  const Case cases[] = {{5e-11, 0.0}, {-5e-11, 0.0}, {90.0, kLimit}, {-90.0, -kLimit}, {30.0, 30.0}};
  for (const Case& c : cases) {
    MercatorProjection projection;
    projection.SetTrueScaleLatitude(c.requested);
    EXPECT_EQ(projection.lat0, c.stored) << c.requested;
    EXPECT_EQ(projection.k, projection.ParallelRadius(c.stored)) << c.requested;
  }
  MercatorProjection projection;
  projection.SetTrueScaleLatitude(5e-11);
  EXPECT_EQ(projection.k, projection.a);
  // Radius of the parallel of 30 degrees on WGS-84: a cos(phi) / sqrt(1 - e2 sin^2(phi)).
  EXPECT_NEAR(projection.ParallelRadius(30.0), 5528256.639, 1e-3);
  // ParallelRadius clamps its own argument too, so it can be called directly with a latitude
  // beyond the limit.
  EXPECT_EQ(projection.ParallelRadius(89.0), projection.ParallelRadius(kLimit));
  // Switching the ellipsoid keeps the latitude of true scale and recomputes its radius.
  projection.SetTrueScaleLatitude(30.0);
  // The sphere drops the e2 term, so k changes from about 5528257 to 6378137 * cos(30), about
  // 5523629, while lat0 stays.
  projection.SetSphere();
  EXPECT_EQ(projection.lat0, 30.0);
  EXPECT_NEAR(projection.k, 6378137.0 * std::cos(std::numbers::pi / 6.0), 1e-6);
}

TEST(MercatorProjection, InverseReturnsTheForwardInput) {
  const double positions[][2] = {
      {118.60583333333334, 38.56583333333333}, {0.0, 0.0}, {-179.5, -84.9}, {12.25, 60.125}, {-70.0, -33.5}};
  for (const bool sphere : {false, true}) {
    for (const double lat0 : {0.0, 30.0}) {
      MercatorProjection projection;
      if (sphere) projection.SetSphere();
      projection.SetTrueScaleLatitude(lat0);
      for (const auto& position : positions) {
        double x = 0.0;
        double y = 0.0;
        projection.Forward(position[0], position[1], x, y);
        double longitude = 0.0;
        double latitude = 0.0;
        projection.Inverse(x, y, longitude, latitude);
        EXPECT_NEAR(longitude, position[0], 1e-9);
        // Latitude comes from an iteration that stops at a step of 1e-6 radians, so it is compared
        // in radians with that bound. Longitude is a plain division by k and can be held to 1e-9
        // degrees.
        EXPECT_NEAR(latitude * std::numbers::pi / 180.0, position[1] * std::numbers::pi / 180.0, 1e-6)
            << position[0] << " " << position[1] << " sphere " << sphere << " lat0 " << lat0;
      }
    }
  }
}

TEST(MercatorProjection, InverseDoesNotClamp) {
  const MercatorProjection projection;
  double longitude = 0.0;
  double latitude = 0.0;
  // Twice the half world is one full turn, so x maps to 360 degrees rather than being cut at 180
  // or wrapped to 0. Callers that need a normal longitude must do that themselves.
  projection.Inverse(2.0 * kHalfWorld, 0.0, longitude, latitude);
  EXPECT_NEAR(longitude, 360.0, 1e-9);
  EXPECT_EQ(latitude, 0.0);
}

// Cross-check against PROJ's cs2cs on a grid of positions.

struct ProjSetup {
  const char* name;
  const char* ellipsoid;  // PROJ parameters of the figure of the earth
  bool sphere;
  double lat0;
};

// Also carries projected positions, in which case longitude holds x and latitude holds y, both in
// metres.
struct GridPoint {
  double longitude;
  double latitude;
};

// Yields 25 longitudes with 37 latitudes each, 925 points. The small offsets avoid round values,
// and the exact latitude limits are added on both sides.
std::vector<GridPoint> Grid() {
  std::vector<GridPoint> grid;
  for (int longitude = -180; longitude <= 180; longitude += 15) {
    for (int latitude = -85; latitude <= 85; latitude += 5) {
      grid.push_back({longitude + 0.123456789, latitude + 0.0123456789});
    }
    grid.push_back({static_cast<double>(longitude), kLimit});
    grid.push_back({static_cast<double>(longitude), -kLimit});
  }
  for (GridPoint& point : grid) {
    // The offset turns 180 into 180.123456789. Forward would clamp that, and the comparison needs
    // a position that is projected as given, so it is brought back into range here.
    if (point.longitude > 180.0) point.longitude = 180.0;
    if (point.latitude > kLimit) point.latitude = kLimit;
  }
  return grid;
}

// Owns a scratch folder for the length of one test. Copying is disabled because the destructor of
// a copy would delete the folder while the original still uses it.
class TempDirectory {
 public:
  TempDirectory() {
    // gtest reports a current test just while one is running, so an object of this class has to be
    // created inside a test body.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (std::string("tavrik_core_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command and returns its standard output; false when it could not run or failed.
bool RunCommand(const std::string& command, std::string& output) {
  // popen succeeds even when the program is missing, since it starts a shell; that failure shows
  // in the exit status from pclose. The output is read to its end first, so the child is not cut
  // off while writing.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  return ::pclose(pipe) == 0;
}

bool HaveCs2cs() { return std::system("command -v cs2cs > /dev/null 2>&1") == 0; }

// Projects the grid with cs2cs; each line of the result holds "x y z".
std::vector<GridPoint> ProjectWithCs2cs(const ProjSetup& setup, const std::vector<GridPoint>& grid,
                                        const std::filesystem::path& folder, bool inverse) {
  const std::filesystem::path input = folder / "points.txt";
  {
    // The inner scope closes the stream, which flushes the points to disk before cs2cs opens the
    // file.
    std::ofstream out(input);
    // Seventeen significant digits restore the same double when read back, so both sides start
    // from equal input.
    out.precision(17);
    for (const GridPoint& point : grid) out << point.longitude << ' ' << point.latitude << '\n';
  }
  const std::string geographic = std::string("+proj=longlat ") + setup.ellipsoid;
  const std::string mercator =
      std::string("+proj=merc ") + setup.ellipsoid + " +lat_ts=" + std::to_string(setup.lat0);
  // The explicit format makes cs2cs print decimal degrees instead of degrees, minutes and seconds,
  // which the parsing below could not read. Nine decimals of a degree are about 0.1 mm, well under
  // the tolerances.
  const std::string command = "cs2cs -f %.9f " + (inverse ? mercator : geographic) + " +to " +
                              (inverse ? geographic : mercator) + " < '" + input.string() + "'";
  std::string output;
  // A failure here is recorded but does not stop the test; the callers' size check does that,
  // before they index the result.
  EXPECT_TRUE(RunCommand(command, output)) << command;
  std::vector<GridPoint> result;
  std::istringstream lines(output);
  double first = 0.0;
  double second = 0.0;
  double height = 0.0;
  while (lines >> first >> second >> height) result.push_back({first, second});
  return result;
}

const ProjSetup kProjSetups[] = {
    {"WGS-84", "+ellps=WGS84", false, 0.0},
    {"sphere", "+a=6378137 +b=6378137", true, 0.0},
    {"WGS-84 true scale at 30N", "+ellps=WGS84", false, 30.0},
    {"sphere true scale at 45S", "+a=6378137 +b=6378137", true, -45.0},
};

// The order of the two setters does not matter, because a change of ellipsoid recomputes k for the
// latitude already set.
MercatorProjection ProjectionFor(const ProjSetup& setup) {
  MercatorProjection projection;
  if (setup.sphere) projection.SetSphere();
  projection.SetTrueScaleLatitude(setup.lat0);
  return projection;
}

TEST(MercatorProjection, ForwardAgreesWithProjToAMillimetre) {
  if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs (Debian package proj-bin) is not installed";
  const TempDirectory folder;
  const std::vector<GridPoint> grid = Grid();
  for (const ProjSetup& setup : kProjSetups) {
    const MercatorProjection projection = ProjectionFor(setup);
    const std::vector<GridPoint> expected = ProjectWithCs2cs(setup, grid, folder.path(), false);
    ASSERT_EQ(expected.size(), grid.size()) << setup.name;
    for (size_t i = 0; i < grid.size(); ++i) {
      double x = 0.0;
      double y = 0.0;
      projection.Forward(grid[i].longitude, grid[i].latitude, x, y);
      // The expected point's longitude and latitude fields hold x and y here, so the tolerance is
      // one millimetre.
      EXPECT_NEAR(x, expected[i].longitude, 1e-3) << setup.name << " at " << grid[i].longitude << " " << grid[i].latitude;
      EXPECT_NEAR(y, expected[i].latitude, 1e-3) << setup.name << " at " << grid[i].longitude << " " << grid[i].latitude;
    }
  }
}

TEST(MercatorProjection, InverseAgreesWithProj) {
  if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs (Debian package proj-bin) is not installed";
  const TempDirectory folder;
  for (const ProjSetup& setup : kProjSetups) {
    const MercatorProjection projection = ProjectionFor(setup);
    std::vector<GridPoint> metres;
    for (const GridPoint& point : Grid()) {
      GridPoint projected{};
      // The metres come from the projection's own Forward and are handed to both inverses, so a
      // difference below stems from the inverse step alone.
      projection.Forward(point.longitude, point.latitude, projected.longitude, projected.latitude);
      metres.push_back(projected);
    }
    const std::vector<GridPoint> expected = ProjectWithCs2cs(setup, metres, folder.path(), true);
    ASSERT_EQ(expected.size(), metres.size()) << setup.name;
    for (size_t i = 0; i < metres.size(); ++i) {
      double longitude = 0.0;
      double latitude = 0.0;
      projection.Inverse(metres[i].longitude, metres[i].latitude, longitude, latitude);
      // Metres along the meridian and the parallel on the ground.
      const double north = (latitude - expected[i].latitude) * std::numbers::pi / 180.0 * projection.a;
      // No cos(latitude) is applied, so this measures along the equator. Away from it the true
      // ground distance is smaller, which makes the bound stricter.
      const double east = (longitude - expected[i].longitude) * std::numbers::pi / 180.0 * projection.a;
      // North gets the wider bound of about 4.3 cm for the unfinished part of the latitude
      // iteration; east has no iteration and keeps to a millimetre.
      EXPECT_NEAR(north, 0.0, kInverseGroundTolerance) << setup.name << " at " << metres[i].longitude << " " << metres[i].latitude;
      EXPECT_NEAR(east, 0.0, 1e-3) << setup.name << " at " << metres[i].longitude << " " << metres[i].latitude;
    }
  }
}

}  // namespace
