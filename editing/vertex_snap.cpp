// The snap query of every mouse move; see vertex_snap_index.h.
#include "editing/vertex_snap_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kFixedPerMetre = 100.0;
constexpr double kNone = std::numeric_limits<double>::max();

WorldPoint ToWorld(double x, double y) noexcept { return {x / kFixedPerMetre, y / kFixedPerMetre}; }
WorldPoint ToWorld(const Tavrik::IntPoint& p) noexcept { return ToWorld(p.x, p.y); }

double Distance(const Tavrik::IntPoint& a, double x, double y) noexcept
{
    return std::hypot(static_cast<double>(a.x) - x, static_cast<double>(a.y) - y);
}

struct NearestVertex {
    double distance = kNone;
    Tavrik::IntPoint point;
};

// The nearest of the points whose x lies in [c.x - T - 1, c.x + T + 1), T the tolerance
// truncated; the first one found on ties.
NearestVertex NearestInWindow(const std::vector<Tavrik::IntPoint>& points, const Tavrik::IntPoint& c,
                              double tolerance)
{
    const std::int64_t whole = tolerance > 0 ? static_cast<std::int64_t>(std::min(tolerance, 4.0e9)) : 0;
    const std::int64_t from = std::int64_t{c.x} - whole - 1;
    const std::int64_t to = std::int64_t{c.x} + whole + 1;
    const auto byX = [](const Tavrik::IntPoint& p, std::int64_t x) { return p.x < x; };
    const auto first = std::lower_bound(points.begin(), points.end(), from, byX);
    const auto last = std::lower_bound(first, points.end(), to, byX);
    NearestVertex nearest;
    for (auto it = first; it != last; ++it) {
        const double d = Distance(*it, c.x, c.y);
        if (d < nearest.distance) {
            nearest.distance = d;
            nearest.point = *it;
        }
    }
    return nearest;
}

struct NearestSegment {
    double distance = kNone;
    Tavrik::IntPoint foot;
    Tavrik::IntPoint start;
    Tavrik::IntPoint end;
};

// The nearest foot of a perpendicular from c that falls strictly inside a segment of the run.
void NearestOnRun(const std::vector<Tavrik::IntPoint>& points, const Tavrik::IntPoint& c, NearestSegment& best)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Tavrik::IntPoint& p = points[i];
        const Tavrik::IntPoint& q = points[i + 1];
        if (p == q) continue;
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const double t = ((static_cast<double>(c.x) - p.x) * dx + (static_cast<double>(c.y) - p.y) * dy) /
                         (dx * dx + dy * dy);
        if (!(t > 0 && t < 1)) continue;
        const double fx = p.x + t * dx;
        const double fy = p.y + t * dy;
        const double d = std::hypot(c.x - fx, c.y - fy);
        if (d < best.distance) {
            best.distance = d;
            best.foot = {static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy)};
            best.start = p;
            best.end = q;
        }
    }
}

NearestSegment NearestOnRuns(const CellSnapData* data, const Tavrik::IntPoint& c)
{
    NearestSegment best;
    if (data == nullptr) return best;
    for (const BoxedPoints& run : data->runs) {
        if (run.box.Contains(c)) NearestOnRun(run.runPoints, c, best);
    }
    return best;
}

const CellSnapData* Entry(const GeometryEditState& state, const std::string& name)
{
    const auto found = state.snapIndex.find(name);
    return found != state.snapIndex.end() ? &found->second : nullptr;
}

// The edge a snap may use: the nearer of the cell's and the corrections' edges, a cell edge at
// the tolerance still counting, a correction edge alone only inside it. Null when none is near.
const NearestSegment* NearEdge(const NearestSegment& onCell, const NearestSegment& onCorrection, double tolerance)
{
    if (onCell.distance <= tolerance) return onCorrection.distance < onCell.distance ? &onCorrection : &onCell;
    if (onCorrection.distance < tolerance) return &onCorrection;
    return nullptr;
}

}  // namespace

namespace VertexSnapIndex {

// A vertex within reach (a point feature of the data set or a correction vertex) comes before
// any edge, so that a tap beside a buoy is not drawn along a depth contour passing by; of the two
// the nearer is taken, the data set's on a tie. Only with no vertex within reach does an edge
// count: its start when that is within reach, else its end, else the foot on it.
SnapResult Snap(const GeometryEditState& state, const std::string& name, const Tavrik::IntPoint& cursor)
{
    SnapResult result;
    result.point = ToWorld(cursor);
    const double tolerance = state.snapTolerance;
    const CellSnapData* corrections = Entry(state, kCorrectionSnapName);
    const CellSnapData* cell = Entry(state, name);
    const NearestVertex onCorrection =
        corrections != nullptr ? NearestInWindow(corrections->points, cursor, tolerance) : NearestVertex{};
    const NearestVertex onCell = cell != nullptr ? NearestInWindow(cell->points, cursor, tolerance) : NearestVertex{};
    if (onCell.distance <= tolerance || onCorrection.distance <= tolerance) {
        const bool correction = onCorrection.distance < onCell.distance;
        result.point = ToWorld(correction ? onCorrection.point : onCell.point);
        result.snapped = true;
        return result;
    }
    // The corrections' edges take part only beside a data set of the index.
    if (cell == nullptr) return result;
    const NearestSegment onCellEdge = NearestOnRuns(cell, cursor);
    const NearestSegment onCorrectionEdge = NearestOnRuns(corrections, cursor);
    const NearestSegment* edge = NearEdge(onCellEdge, onCorrectionEdge, tolerance);
    if (edge == nullptr) return result;
    if (Distance(edge->start, cursor.x, cursor.y) <= tolerance) {
        result.point = ToWorld(edge->start);
    } else if (Distance(edge->end, cursor.x, cursor.y) <= tolerance) {
        result.point = ToWorld(edge->end);
    } else {
        result.point = ToWorld(edge->foot);
    }
    result.snapped = true;
    result.onSegment = true;
    result.segmentStart = ToWorld(edge->start);
    result.segmentEnd = ToWorld(edge->end);
    return result;
}

}  // namespace VertexSnapIndex
