// Course and distance along a rhumb line (the line of constant course) on an ellipsoid, as a
// navigator steers it. This is not a great-circle solver.
//
// Plain data: the chart library keeps one instance set to the ellipsoid of its catalogue.
#pragma once

struct Geodesy {
  static constexpr double kWgs84A = 6378137.0;
  static constexpr double kWgs84F = 0.0033528106647474805;

  double a = 0.0;   // semi-major axis in metres
  double f = 0.0;   // flattening
  double e = 0.0;   // first eccentricity
  double e2 = 0.0;  // e squared
  // Coefficients of the meridian-arc series in e2.
  double A0 = 0.0;
  double A2 = 0.0;
  double A4 = 0.0;
  double A6 = 0.0;
  double A8 = 0.0;

  // The WGS-84 set-up.
  Geodesy() noexcept;

  // The WGS-84 instance for use while no chart library exists.
  static const Geodesy& DefaultInstance() noexcept;

  // A flattening above 1 is read as the inverse flattening; 0 gives the sphere.
  void SetEllipsoid(double semiMajorAxis, double flattening) noexcept;
  // Isometric latitude of a latitude in radians.
  double IsometricLatitude(double latitude) const noexcept;
  // Length in metres of the meridian from the equator to a latitude in radians.
  double MeridianArc(double latitude) const noexcept;
  // Course (degrees clockwise from north, in [0, 360)) and distance (metres) from the first
  // position to the second, positions in degrees. False, writing nothing, when a latitude lies
  // outside -90 ... 90.
  bool RhumbLine(double lat1, double lon1, double lat2, double lon2, double& course,
                 double& distance) const noexcept;
};
