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

// The vertex within reach that lies nearest the cursor; earlier offers win ties.
struct NearestTarget {
    double distance = kNone;
    Tavrik::IntPoint point;
    bool endOfEdge = false;

    void Offer(const Tavrik::IntPoint& candidate, double candidateDistance, double tolerance, bool ofEdge)
    {
        if (candidateDistance > tolerance || candidateDistance >= distance) return;
        distance = candidateDistance;
        point = candidate;
        endOfEdge = ofEdge;
    }
};

}  // namespace

namespace VertexSnapIndex {

// A vertex within reach comes before a point on an edge, and of the vertices within reach the
// nearest is taken: the ends of the near edge, the cell's point features and the correction
// vertices all compete, so that a tap beside a buoy is not drawn to the far end of a depth
// contour passing by. Only with no vertex within reach does the foot on the near edge count.
SnapResult Snap(const GeometryEditState& state, const std::string& name, const Tavrik::IntPoint& cursor)
{
    SnapResult result;
    result.point = ToWorld(cursor);
    const double tolerance = state.snapTolerance;
    const CellSnapData* corrections = Entry(state, kCorrectionSnapName);
    const CellSnapData* cell = Entry(state, name);
    // The corrections' edges take part only beside a data set of the index.
    const NearestSegment onCell = NearestOnRuns(cell, cursor);
    const NearestSegment onCorrection = NearestOnRuns(cell != nullptr ? corrections : nullptr, cursor);
    const NearestSegment* edge = NearEdge(onCell, onCorrection, tolerance);
    NearestTarget target;
    if (edge != nullptr) {
        target.Offer(edge->start, Distance(edge->start, cursor.x, cursor.y), tolerance, true);
        target.Offer(edge->end, Distance(edge->end, cursor.x, cursor.y), tolerance, true);
    }
    for (const CellSnapData* data : {cell, corrections}) {
        if (data == nullptr) continue;
        const NearestVertex vertex = NearestInWindow(data->points, cursor, tolerance);
        target.Offer(vertex.point, vertex.distance, tolerance, false);
    }

    const bool vertexInReach = target.distance != kNone;
    if (!vertexInReach && edge == nullptr) return result;
    result.point = ToWorld(vertexInReach ? target.point : edge->foot);
    result.snapped = true;
    if (!vertexInReach || target.endOfEdge) {
        result.onSegment = true;
        result.segmentStart = ToWorld(edge->start);
        result.segmentEnd = ToWorld(edge->end);
    }
    return result;
}

}  // namespace VertexSnapIndex
