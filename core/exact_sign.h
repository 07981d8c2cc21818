// The exact sign of a 2x2 determinant, on which every orientation test of the geometry rests.
#pragma once

namespace Tavrik {

// The exact sign (-1, 0, +1) of a*d - b*c for any finite doubles, also where the products
// cannot be represented in a double. NaN or infinite inputs give the sign of the plain
// floating-point expression (0 for NaN).
int SignOfDeterminant(double a, double b, double c, double d) noexcept;

}  // namespace Tavrik
