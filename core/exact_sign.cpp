// Exact sign of a 2x2 determinant. The inputs of the orientation tests are differences of
// int32 coordinates, up to 2^32 in size, whose products exceed the 53-bit precision of a
// double. Instead of evaluating a*d - b*c, the sign is reduced to comparing two products of
// positive doubles, and those are compared exactly on their integer significands (53 bits
// each, so a product fits in 106 bits of a 128-bit integer) and their binary exponents.
#include "core/exact_sign.h"

#include <cmath>
#include <cstdint>

namespace Tavrik {
namespace {

// Bits of a double's significand, leading bit included.
constexpr int kSignificandBits = 53;

using Wide = unsigned __int128;

int Sign(double v) noexcept {
    return (v > 0) - (v < 0);
}

// Splits a positive finite double into an integer significand in [2^52, 2^53) and the
// exponent e with v = significand * 2^e.
std::uint64_t Significand(double v, int& exponent) noexcept {
    int e = 0;
    const double fraction = std::frexp(v, &e);  // v = fraction * 2^e, fraction in [0.5, 1)
    exponent = e - kSignificandBits;
    return static_cast<std::uint64_t>(std::ldexp(fraction, kSignificandBits));
}

// Compares x1*x2 with y1*y2 for positive finite doubles: -1, 0 or +1.
int CompareProducts(double x1, double x2, double y1, double y2) noexcept {
    int e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    Wide left = static_cast<Wide>(Significand(x1, e1)) * Significand(x2, e2);
    Wide right = static_cast<Wide>(Significand(y1, e3)) * Significand(y2, e4);
    // Both products lie in [2^104, 2^106): an exponent gap of 2 or more decides alone.
    const int gap = (e1 + e2) - (e3 + e4);
    if (gap >= 2) {
        return 1;
    }
    if (gap <= -2) {
        return -1;
    }
    if (gap > 0) {
        left <<= gap;
    } else if (gap < 0) {
        right <<= -gap;
    }
    return (left > right) - (left < right);
}

}  // namespace

int SignOfDeterminant(double a, double b, double c, double d) noexcept {
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
        return Sign(a * d - b * c);
    }
    const int first = Sign(a) * Sign(d);
    const int second = Sign(b) * Sign(c);
    if (second == 0) {
        return first;
    }
    if (first == 0) {
        return -second;
    }
    if (first != second) {
        return first;
    }
    return first * CompareProducts(std::fabs(a), std::fabs(d), std::fabs(b), std::fabs(c));
}

}  // namespace Tavrik
