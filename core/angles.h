// Angle units and the two angle normalisations that the whole system shares.
#pragma once

namespace Tavrik {

inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;

// Degrees into [-180, 180).
double NormalizeLongitude(double degrees) noexcept;
// Degrees into [0, 360).
double NormalizeAngle360(double degrees) noexcept;

}  // namespace Tavrik
