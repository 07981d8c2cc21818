// End-point to centre form of elliptic arcs (the SVG implementation notes' conversion, φ = 0).
#include "ui/canvas/endpoint_arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tavrik {

namespace {

// Signed angle from u to v, within ±π, taken from cross and dot products, so neither vector needs
// unit length; (1, 0) to (0, 1) gives +π/2.
double AngleBetween(double ux, double uy, double vx, double vy) noexcept
{
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

CentreArc ToCentreArc(double x1, double y1, double x2, double y2, double rx, double ry, bool largeArc,
                      bool clockwise) noexcept
{
    CentreArc arc;
    // Coincident ends would make the denominator below zero.
    if (x1 == x2 && y1 == y2) {
        return arc;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // The negated comparisons also turn NaN radii into a line.
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) {
        arc.shape = CentreArc::Shape::kLine;
        return arc;
    }
    const double hx = (x1 - x2) / 2;
    const double hy = (y1 - y2) / 2;
    const double lambda = (hx * hx) / (rx * rx) + (hy * hy) / (ry * ry);
    // Above 1 the radii cannot span the ends: for ends 10 apart and radii of 3, lambda is 25/9 and
    // both grow to 5.
    if (lambda > 1) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double denominator = rx2 * hy * hy + ry2 * hx * hx;
    // Grown radii leave zero here but for rounding, and a tiny negative would make the root NaN.
    const double numerator = std::max(0.0, rx2 * ry2 - denominator);
    double coefficient = std::sqrt(numerator / denominator);
    // On the screen (y down) the direction of increasing angle is clockwise.
    if (largeArc == clockwise) {
        // The sign picks between the two possible centres, mirrored about the chord's midpoint.
        coefficient = -coefficient;
    }
    const double cxPrime = coefficient * rx * hy / ry;
    const double cyPrime = -coefficient * ry * hx / rx;
    arc.cx = cxPrime + (x1 + x2) / 2;
    arc.cy = cyPrime + (y1 + y2) / 2;
    arc.rx = rx;
    arc.ry = ry;
    const double ux = (hx - cxPrime) / rx;
    const double uy = (hy - cyPrime) / ry;
    const double vx = (-hx - cxPrime) / rx;
    const double vy = (-hy - cyPrime) / ry;
    arc.startAngle = AngleBetween(1, 0, ux, uy);
    double sweep = AngleBetween(ux, uy, vx, vy);
    // The angle found is the shorter way round; a full turn corrects its direction, so clockwise
    // -π/2 becomes 3π/2.
    if (!clockwise && sweep > 0) {
        sweep -= 2 * std::numbers::pi;
    } else if (clockwise && sweep < 0) {
        sweep += 2 * std::numbers::pi;
    }
    arc.sweep = sweep;
    arc.shape = CentreArc::Shape::kArc;
    return arc;
}

}  // namespace Tavrik
