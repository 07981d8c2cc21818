// The world frame of the system: the Mercator projection of the WGS-84 ellipsoid (or of a
// sphere of the same equatorial radius) in metres. Stored geometry is these metres times 100.
//
// The structure is plain data so that the chart library, the converter and the web-map helpers
// can copy it and switch it between ellipsoid and sphere as they need. Its first member is the
// semi-major axis; callers read it directly.
#pragma once

struct MercatorProjection {
  // WGS-84 ellipsoid.
  static constexpr double kWgs84A = 6378137.0;
  static constexpr double kWgs84E = 0.08181919084262149;
  static constexpr double kWgs84E2 = 0.006694379990141316;
  // The latitude at which the northing equals the easting of 180 degrees: the square world.
  static constexpr double kLatitudeLimit = 85.08405905;
  static constexpr double kLongitudeLimit = 180.0;
  // A latitude of true scale this close to 0 is the equator (and the radius is exactly a).
  static constexpr double kEquatorTolerance = 1e-10;
  // Fixed-point iteration of the inverse: it converges by a factor of about e2 per step.
  static constexpr int kInverseMaxSteps = 15;
  static constexpr double kInverseTolerance = 1e-6;

  double a = kWgs84A;    // semi-major axis (equatorial radius) in metres
  double e = kWgs84E;    // first eccentricity
  double e2 = kWgs84E2;  // e squared
  double lat0 = 0.0;     // latitude of true scale in degrees, within the latitude limit
  double k = kWgs84A;    // radius of the parallel of true scale: metres of x per radian of longitude

  // The WGS-84 set-up with true scale at the equator, for use while no chart library exists.
  static const MercatorProjection& DefaultInstance() noexcept;

  // Switches to the ellipsoid or to the sphere of radius 6378137, keeping lat0.
  void SetWgs84() noexcept;
  void SetSphere() noexcept;
  // Stores lat0 (clamped to the latitude limit; 0 near the equator) and its radius k.
  void SetTrueScaleLatitude(double latitude) noexcept;
  // Radius in metres of the parallel at this latitude (degrees), clamped as lat0 is.
  double ParallelRadius(double latitude) const noexcept;

  // Degrees to metres; the input is clamped to the longitude and latitude limits.
  void Forward(double longitude, double latitude, double& x, double& y) const noexcept;
  // Metres to degrees; neither the input nor the result is clamped.
  void Inverse(double x, double y, double& longitude, double& latitude) const noexcept;
};
