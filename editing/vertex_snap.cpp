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

// The segment part of a snap: the nearer of the cell's and the corrections' edges, a cell edge
// at the tolerance still counting, a correction edge alone only inside it; then the edge's start
// or end when the cursor lies within the tolerance of it, else the foot.
bool SnapToSegment(const GeometryEditState& state, const CellSnapData& cell, const CellSnapData* corrections,
                   const Tavrik::IntPoint& c, SnapResult& result)
{
    const double tolerance = state.snapTolerance;
    const NearestSegment onCell = NearestOnRuns(&cell, c);
    const NearestSegment onCorrection = NearestOnRuns(corrections, c);
    const NearestSegment* winner = nullptr;
    if (onCell.distance <= tolerance) {
        winner = onCorrection.distance < onCell.distance ? &onCorrection : &onCell;
    } else if (onCorrection.distance < tolerance) {
        winner = &onCorrection;
    }
    if (winner == nullptr) return false;
    const Tavrik::IntPoint& snapped = Distance(winner->start, c.x, c.y) <= tolerance ? winner->start
                                      : Distance(winner->end, c.x, c.y) <= tolerance ? winner->end
                                                                                     : winner->foot;
    result.point = ToWorld(snapped);
    result.snapped = true;
    result.onSegment = true;
    result.segmentStart = ToWorld(winner->start);
    result.segmentEnd = ToWorld(winner->end);
    return true;
}

}  // namespace

namespace VertexSnapIndex {

SnapResult Snap(const GeometryEditState& state, const std::string& name, const Tavrik::IntPoint& cursor)
{
    SnapResult result;
    result.point = ToWorld(cursor);
    const double tolerance = state.snapTolerance;
    const CellSnapData* corrections = Entry(state, kCorrectionSnapName);
    const NearestVertex correctionVertex =
        corrections != nullptr ? NearestInWindow(corrections->points, cursor, tolerance) : NearestVertex{};
    const CellSnapData* cell = Entry(state, name);
    if (cell != nullptr && SnapToSegment(state, *cell, corrections, cursor, result)) return result;
    const NearestVertex cellVertex =
        cell != nullptr ? NearestInWindow(cell->points, cursor, tolerance) : NearestVertex{};
    if (cellVertex.distance <= tolerance) {
        const bool correctionNearer = correctionVertex.distance < cellVertex.distance;
        result.point = ToWorld(correctionNearer ? correctionVertex.point : cellVertex.point);
        result.snapped = true;
    } else if (correctionVertex.distance <= tolerance) {
        result.point = ToWorld(correctionVertex.point);
        result.snapped = true;
    }
    return result;
}

}  // namespace VertexSnapIndex
