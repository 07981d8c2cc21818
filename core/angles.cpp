// Angle normalisations by the floating remainder, which keeps the sign of its argument.
#include "core/angles.h"

#include <cmath>

namespace Tavrik {

double NormalizeLongitude(double degrees) noexcept {
  const double r = std::fmod(degrees, 360.0);
  if (r >= 180.0) return r - 360.0;
  if (r < -180.0) return r + 360.0;
  return r;
}

double NormalizeAngle360(double degrees) noexcept {
  const double r = std::fmod(degrees, 360.0);
  if (r >= 0.0) return r;
  // A negative remainder too small to survive the addition would round to 360 itself.
  const double shifted = r + 360.0;
  return shifted < 360.0 ? shifted : 0.0;
}

}  // namespace Tavrik
