#include "ui/canvas/stroke_outline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Tavrik {

namespace {

double Dot(QPointF a, QPointF b) noexcept { return a.x() * b.x() + a.y() * b.y(); }
double Cross(QPointF a, QPointF b) noexcept { return a.x() * b.y() - a.y() * b.x(); }
// The points are floats widened to doubles: no square of their differences can overflow.
QPointF Unit(QPointF v) noexcept { return v / std::sqrt(v.x() * v.x() + v.y() * v.y()); }
QPointF Normal(QPointF direction) noexcept { return QPointF(-direction.y(), direction.x()); }

// An arc is cut at most this many times in two: 2^6 chords for half a turn is finer than any
// tolerance asks of a line a few hundred pixels wide.
constexpr int kDeepestHalving = 6;

}  // namespace

StrokeOutline::StrokeOutline(double halfWidth, bool roundJoins, bool roundCaps, double tolerance) noexcept
    : halfWidth_(halfWidth), roundJoins_(roundJoins), roundCaps_(roundCaps)
{
    // A chord spanning angle a lies at most r (1 - cos(a / 2)) inside its circle.
    const double halfStep = std::clamp(1.0 - tolerance / halfWidth, 0.0, 1.0);
    stepCosine_ = 2 * halfStep * halfStep - 1;
}

bool StrokeOutline::Build(const QPainterPath& path, std::vector<QPointF>& polygon)
{
    polygon.clear();
    figure_.clear();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return false;
        const QPointF point(element.x, element.y);
        if (element.isMoveTo()) {
            AddFigure(figure_, polygon);
            figure_.clear();
        }
        if (figure_.empty() || figure_.back() != point) figure_.push_back(point);
    }
    AddFigure(figure_, polygon);
    return true;
}

void StrokeOutline::AddFigure(const std::vector<QPointF>& figure, std::vector<QPointF>& polygon)
{
    const bool closed = figure.size() > 2 && figure.front() == figure.back();
    const std::size_t count = closed ? figure.size() - 1 : figure.size();
    if (count < 2) return;
    // Every figure after the first is reached from the polygon's first point and left back to it
    // along the same bridge.
    const bool bridged = !polygon.empty();
    const QPointF home = bridged ? polygon.front() : QPointF();
    directions_.clear();
    for (std::size_t i = 0; i < count; ++i) directions_.push_back(Unit(figure[(i + 1) % count] - figure[i]));
    const std::size_t start = polygon.size();
    AddSide(figure, closed, false, polygon);
    if (closed) {
        // Two loops, one each way round: the nonzero rule leaves the inside of the inner one
        // empty. The second is reached from the first's start and left back to it.
        const QPointF first = polygon[start];
        polygon.push_back(first);
        const std::size_t inner = polygon.size();
        AddSide(figure, closed, true, polygon);
        polygon.push_back(polygon[inner]);
        polygon.push_back(first);
    } else {
        AddSide(figure, closed, true, polygon);
        polygon.push_back(polygon[start]);
    }
    if (bridged) polygon.push_back(home);
}

void StrokeOutline::AddSide(const std::vector<QPointF>& figure, bool closed, bool backwards,
                            std::vector<QPointF>& polygon)
{
    const std::size_t count = closed ? figure.size() - 1 : figure.size();
    const auto at = [&](std::size_t i) { return figure[backwards ? count - 1 - i : i]; };
    // The direction of the segment from point i to the next (the first again after the last):
    // walked backwards, that of the forward segment ending at point i, turned round.
    const auto direction = [&](std::size_t i) {
        return backwards ? -directions_[(2 * count - 2 - i) % count] : directions_[i];
    };
    QPointF before = direction(closed ? count - 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF joint = at(i);
        if (!closed && (i == 0 || i + 1 == count)) {
            // From the end, the polygon runs across to the other side: straight for a flat cap,
            // round the front of the end for a round one. (The start's cap is the other side's end.)
            const QPointF offset = Normal(before);
            polygon.push_back(joint + offset * halfWidth_);
            if (i != 0 && roundCaps_) {
                AddArc(joint, offset, -offset, before, polygon);
                polygon.push_back(joint - offset * halfWidth_);
            }
            continue;
        }
        const QPointF after = direction(i);
        const QPointF from = Normal(before);
        const QPointF to = Normal(after);
        polygon.push_back(joint + from * halfWidth_);
        if (Cross(before, after) > 0) {
            // This side is inside the turn: through the joint, which the fill covers anyway.
            polygon.push_back(joint);
        } else if (roundJoins_) {
            // Outside the turn. Offsets half a turn apart (a line that turns back on itself) have
            // no bisector between them: the arc then passes in front of the joint.
            const QPointF sum = from + to;
            const QPointF through = Dot(sum, sum) > 1e-12 ? Unit(sum) : before;
            AddArc(joint, from, to, through, polygon);
        }
        polygon.push_back(joint + to * halfWidth_);
        before = after;
    }
}

void StrokeOutline::AddArc(QPointF centre, QPointF from, QPointF to, QPointF through,
                           std::vector<QPointF>& polygon) const
{
    // One chord (the bevel) when it keeps within the tolerance; else 2^halvings chords, each
    // halving the angle a chord spans, found with the half-angle cosine.
    if (Dot(from, to) >= stepCosine_) return;
    int halvings = 1;
    double cosine = Dot(from, through);  // of the angle each chord spans
    while (cosine < stepCosine_ && halvings < kDeepestHalving) {
        cosine = std::sqrt((1 + cosine) / 2);
        ++halvings;
    }
    const int steps = 1 << halvings;
    std::array<QPointF, (1 << kDeepestHalving) + 1> directions;
    directions[0] = from;
    directions[static_cast<std::size_t>(steps / 2)] = through;
    directions[static_cast<std::size_t>(steps)] = to;
    for (int span = steps / 2; span > 1; span /= 2) {
        for (int i = span / 2; i < steps; i += span) {
            directions[static_cast<std::size_t>(i)] = Unit(directions[static_cast<std::size_t>(i - span / 2)] +
                                                           directions[static_cast<std::size_t>(i + span / 2)]);
        }
    }
    for (int i = 1; i < steps; ++i) polygon.push_back(centre + directions[static_cast<std::size_t>(i)] * halfWidth_);
}

}  // namespace Tavrik
