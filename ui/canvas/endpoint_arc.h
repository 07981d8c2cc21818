// Conversion of an elliptic arc from end-point form (start, end, radii, large-arc and direction
// flags, as paths describe arcs) to centre form (centre, radii, start angle, sweep), which is
// what rasterisers draw. The rules are those of SVG path arcs with no axis rotation.
#pragma once

namespace Tavrik {

struct CentreArc {
    enum class Shape { kNothing, kLine, kArc };
    Shape shape = Shape::kNothing;
    double cx = 0;
    double cy = 0;
    double rx = 0;
    double ry = 0;
    // Angles in radians on the screen (y down): positive turns clockwise as seen.
    double startAngle = 0;
    double sweep = 0;
};

// kNothing when the arc starts where it ends; kLine (a straight segment to the end) when a radius
// is 0 or not finite; otherwise the arc, its radii scaled up by the same factor when they are
// too small to span the chord.
CentreArc ToCentreArc(double x1, double y1, double x2, double y2, double rx, double ry, bool largeArc,
                      bool clockwise) noexcept;

}  // namespace Tavrik
