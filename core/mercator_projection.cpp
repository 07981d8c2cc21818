// Forward and inverse Mercator on the ellipsoid; e = 0 gives the sphere.
#include "core/mercator_projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"

using Tavrik::kDegreesToRadians;
using Tavrik::kRadiansToDegrees;

// The instance is built on the first call, which the language makes safe between threads, and is
// shared as const.
const MercatorProjection& MercatorProjection::DefaultInstance() noexcept {
  static const MercatorProjection instance;
  return instance;
}

void MercatorProjection::SetWgs84() noexcept {
  a = kWgs84A;
  e = kWgs84E;
  e2 = kWgs84E2;
  // k depends on a and e2, so it must be computed again after they change; lat0 itself is kept.
  SetTrueScaleLatitude(lat0);
}

void MercatorProjection::SetSphere() noexcept {
  a = kWgs84A;
  e = 0.0;
  e2 = 0.0;
  SetTrueScaleLatitude(lat0);
}

void MercatorProjection::SetTrueScaleLatitude(double latitude) noexcept {
  lat0 = std::abs(latitude) <= kEquatorTolerance ? 0.0
                                                 : std::clamp(latitude, -kLatitudeLimit, kLatitudeLimit);
  // k scales both axes in Forward and divides in Inverse, so it must not be zero.
  k = ParallelRadius(lat0);
}

double MercatorProjection::ParallelRadius(double latitude) const noexcept {
  if (std::abs(latitude) <= kEquatorTolerance) return a;
  const double phi = std::clamp(latitude, -kLatitudeLimit, kLatitudeLimit) * kDegreesToRadians;
  const double s = std::sin(phi);
  // The radius of the parallel circle: with e2 = 0 it is a * cos(phi), half of a at 60 degrees.
  return a * std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}

void MercatorProjection::Forward(double longitude, double latitude, double& x,
                                 double& y) const noexcept {
  const double lambda = std::clamp(longitude, -kLongitudeLimit, kLongitudeLimit) * kDegreesToRadians;
  const double phi = std::clamp(latitude, -kLatitudeLimit, kLatitudeLimit) * kDegreesToRadians;
  const double s = std::sin(phi);
  x = lambda * k;
  // With e = 0 the power is 1 and the sphere's formula remains: at 30 degrees s is 0.5 and y = k *
  // 0.5 * ln 3, about 0.549 k. The clamp on latitude matters here, as s = 1 would divide by zero.
  y = k * 0.5 * std::log(std::pow((1.0 - e * s) / (1.0 + e * s), e) * (1.0 + s) / (1.0 - s));
}

void MercatorProjection::Inverse(double x, double y, double& longitude,
                                 double& latitude) const noexcept {
  constexpr double kHalfPi = std::numbers::pi / 2.0;
  const double t = std::exp(-y / k);
  // The sphere's latitude is the first guess; each step puts the ellipsoid's correction for the
  // last guess into the same formula. With e = 0 the first step changes nothing and the loop ends.
  double phi = kHalfPi - 2.0 * std::atan(t);
  double next = phi;
  for (int step = 0; step < kInverseMaxSteps; ++step) {
    const double s = std::sin(phi);
    next = kHalfPi - 2.0 * std::atan(t * std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0));
    if (std::abs(next - phi) <= kInverseTolerance) break;
    phi = next;
  }
  longitude = x / k * kRadiansToDegrees;
  // Uses next, the newest value, whether the loop converged or ran out of steps.
  latitude = next * kRadiansToDegrees;
}
