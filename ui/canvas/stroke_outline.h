// The outline of a wide stroke with flat or round caps and round or bevel joins, as one polygon
// that the painter fills with the nonzero rule.
//
// The painter's own stroker computes every join with angles and turns each round join into curves
// it flattens again; for the short, many-jointed lines of a chart and of the user's corrections
// that is most of a stroke's cost. This builds the same outline straight away: each side of a
// figure offset by half the width, joined on the outer side by an arc whose points come from
// halving the angle between the two offsets (no trigonometry) until each step's chord lies within
// a tolerance of the circle, and on the inner side through the joint itself, which the nonzero
// fill covers; a round cap is such an arc over half a turn. A figure whose last point is its first is a closed loop, stroked, as the painter
// does, with a join there and no caps. Figures are linked by bridges walked there and back, which
// the nonzero rule cancels, so that the whole path is one polygon.
#pragma once

#include <QPainterPath>
#include <QPointF>

#include <vector>

namespace Tavrik {

class StrokeOutline {
public:
    // `halfWidth` in the path's units; `tolerance`, in the same units, bounds how far an arc's
    // chords may lie inside the circle.
    StrokeOutline(double halfWidth, bool roundJoins, bool roundCaps, double tolerance) noexcept;

    // Replaces `polygon` by the outline of the path's figures. False, leaving it undefined, when
    // the path holds a curve (the caller strokes such a path itself). A path whose figures have
    // no length gives an empty polygon: the caller draws the dots of round caps for them.
    bool Build(const QPainterPath& path, std::vector<QPointF>& polygon);

private:
    // One figure of distinct consecutive points, appended as a loop from and back to its first
    // outline point.
    void AddFigure(const std::vector<QPointF>& figure, std::vector<QPointF>& polygon);
    // The left side of the figure (the side of the normal (-dy, dx)), walked forwards or backwards.
    void AddSide(const std::vector<QPointF>& figure, bool closed, bool backwards, std::vector<QPointF>& polygon);
    // The arc's inner points around `centre` from offset direction `from` to `to` (unit vectors
    // less than half a turn apart, `through` their bisector), excluding both ends.
    void AddArc(QPointF centre, QPointF from, QPointF to, QPointF through, std::vector<QPointF>& polygon) const;

    double halfWidth_;
    bool roundJoins_;
    bool roundCaps_;
    // The cosine of the largest angle one chord of an arc may span.
    double stepCosine_;
    std::vector<QPointF> figure_;
    // The unit direction of each of the figure's segments, walked forwards.
    std::vector<QPointF> directions_;
};

}  // namespace Tavrik
