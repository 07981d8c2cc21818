// Rhumb-line course and distance from the isometric latitude and the meridian-arc series.
#include "core/geodesy.h"

#include <cmath>
#include <numbers>

#include "core/angles.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kLatitudeLimit = 90.0;
// Two angles (radians) closer than this are taken as equal: about 0.6 mm on the ground.
constexpr double kNearTolerance = 1e-10;

// Inclusive at both ends; false when either value is NaN.
bool Near(double x, double y) noexcept { return y - kNearTolerance <= x && x <= y + kNearTolerance; }

}  // namespace

Geodesy::Geodesy() noexcept { SetEllipsoid(kWgs84A, kWgs84F); }

const Geodesy& Geodesy::DefaultInstance() noexcept {
  static const Geodesy instance;
  return instance;
}

void Geodesy::SetEllipsoid(double semiMajorAxis, double flattening) noexcept {
  a = semiMajorAxis;
  // An inverse flattening of 298.257 becomes about 0.0033528.
  f = flattening > 1.0 ? 1.0 / flattening : flattening;
  e2 = (2.0 - f) * f;
  e = std::sqrt(e2);
  const double x = e2;
  const double x2 = x * x;
  const double x3 = x2 * x;
  const double x4 = x3 * x;
  // The series stops at the fourth power of e2. On a sphere e2 is 0, which leaves A0 = 1 and the
  // others 0, so the arc is simply a times the latitude. The coefficients depend on e2 and must be
  // recomputed whenever it changes.
  A0 = 1.0 + 3.0 / 4.0 * x + 45.0 / 64.0 * x2 + 175.0 / 256.0 * x3 + 11025.0 / 16384.0 * x4;
  A2 = -(3.0 / 8.0 * x + 15.0 / 32.0 * x2 + 525.0 / 1024.0 * x3 + 2205.0 / 4096.0 * x4);
  A4 = 15.0 / 256.0 * x2 + 105.0 / 1024.0 * x3 + 2205.0 / 16384.0 * x4;
  A6 = -(35.0 / 3072.0 * x3 + 105.0 / 4096.0 * x4);
  A8 = 315.0 / 131072.0 * x4;
}

double Geodesy::IsometricLatitude(double latitude) const noexcept {
  const double s = std::sin(latitude);
  // Grows without bound towards the poles, where 1 - s or 1 + s reaches 0; RhumbLine therefore
  // deals with the poles before calling this.
  return 0.5 * std::log(std::pow((1.0 - e * s) / (1.0 + e * s), e) * (1.0 + s) / (1.0 - s));
}

double Geodesy::MeridianArc(double latitude) const noexcept {
  const double phi = latitude;
  // Odd in the latitude: southern latitudes give negative lengths, so a difference of two arcs
  // also holds across the equator.
  return (1.0 - e2) * a *
         (A0 * phi + A2 * std::sin(2.0 * phi) + A4 * std::sin(4.0 * phi) + A6 * std::sin(6.0 * phi) +
          A8 * std::sin(8.0 * phi));
}

bool Geodesy::RhumbLine(double lat1, double lon1, double lat2, double lon2, double& course,
                        double& distance) const noexcept {
  // Written as a negated range test so that a NaN latitude is rejected too.
  if (!(lat1 >= -kLatitudeLimit && lat1 <= kLatitudeLimit && lat2 >= -kLatitudeLimit &&
        lat2 <= kLatitudeLimit)) {
    return false;
  }
  const double phi1 = lat1 * Tavrik::kDegreesToRadians;
  const double phi2 = lat2 * Tavrik::kDegreesToRadians;
  const double lambda1 = Tavrik::NormalizeLongitude(lon1) * Tavrik::kDegreesToRadians;
  const double lambda2 = Tavrik::NormalizeLongitude(lon2) * Tavrik::kDegreesToRadians;

  double c = 0.0;
  double d = 0.0;
  // Longitude has no meaning at a pole, so both pole cases ignore it and follow a meridian.
  if (Near(phi2, kHalfPi) || Near(phi1, -kHalfPi)) {
    // Heading for the north pole or leaving the south pole: due north.
    d = Near(phi2, phi1) ? 0.0 : MeridianArc(phi2) - MeridianArc(phi1);
  } else if (Near(phi2, -kHalfPi) || Near(phi1, kHalfPi)) {
    if (!Near(phi2, phi1)) {
      c = kPi;
      d = MeridianArc(phi1) - MeridianArc(phi2);
    }
  } else {
    double dLambda = lambda2 - lambda1;
    // Takes the shorter way round: from 170 to -170 degrees the difference is -340, which becomes
    // 20, eastwards.
    if (dLambda > kPi) dLambda -= 2.0 * kPi;
    if (dLambda < -kPi) dLambda += 2.0 * kPi;
    // Equal latitudes need their own case, since the general formula below would divide by a
    // difference of almost 0.
    if (Near(phi2, phi1)) {
      if (!Near(dLambda, 0.0)) {
        // Along a parallel: the radius of the parallel times the change of longitude.
        c = dLambda > 0.0 ? kHalfPi : 3.0 * kHalfPi;
        const double s = std::sin(phi1);
        d = std::abs(a * std::cos(phi1) / std::sqrt(1.0 - e2 * s * s) * dLambda);
      }
    } else if (Near(dLambda, 0.0)) {
      c = phi2 > phi1 ? 0.0 : kPi;
      d = std::abs(MeridianArc(phi2) - MeridianArc(phi1));
    } else {
      // atan yields only -90 to 90 degrees, so the quadrant comes from the signs. An angle of -45
      // becomes 315 when heading north-west and 135 when heading south-east; 45 becomes 225 when
      // heading south-west.
      c = std::atan(dLambda / (IsometricLatitude(phi2) - IsometricLatitude(phi1)));
      if (phi2 > phi1) {
        if (dLambda < 0.0) c += 2.0 * kPi;
      } else {
        c += kPi;
      }
      // The northward part of the way is the distance times cos(c), so dividing by it gives the
      // full length.
      d = std::abs((MeridianArc(phi2) - MeridianArc(phi1)) / std::cos(c));
    }
  }
  course = c * Tavrik::kRadiansToDegrees;
  distance = d;
  return true;
}
