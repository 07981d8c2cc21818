// Point-to-segment distance and segment intersection on integer points. Differences of int32
// coordinates are exact in a double; orientations use the exact determinant sign.
#include <algorithm>
#include <cmath>

#include "core/exact_sign.h"
#include "core/int_geometry.h"
#include "core/rounding.h"

namespace Tavrik {
namespace {

double Distance(const IntPoint& p, const IntPoint& q) noexcept {
    return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y);
}

// Sign of the turn p -> q -> r: +1, -1 or 0.
int Orientation(const IntPoint& p, const IntPoint& q, const IntPoint& r) noexcept {
    // The second vector runs from q to r, not from p to r; the determinant is the same, since the
    // two choices differ only by a multiple of p-q.
    return SignOfDeterminant(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y,
                             static_cast<double>(r.x) - q.x, static_cast<double>(r.y) - q.y);
}

// The point lies in the bounding box of a-b, edges included.
bool InBox(const IntPoint& p, const IntPoint& a, const IntPoint& b) noexcept {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool RangesApart(std::int32_t a1, std::int32_t a2, std::int32_t b1, std::int32_t b2) noexcept {
    // The comparisons are strict, so ranges sharing a single value are not apart and segments that
    // meet only at an end still reach the exact tests.
    return std::max(a1, a2) < std::min(b1, b2) || std::max(b1, b2) < std::min(a1, a2);
}

bool SameSide(int s1, int s2) noexcept {
    // Zero belongs to neither side, so an end lying exactly on the other line never causes a
    // rejection.
    return (s1 > 0 && s2 > 0) || (s1 < 0 && s2 < 0);
}

}  // namespace

double IntPoint::DistanceToSegment(const IntPoint& a, const IntPoint& b) const noexcept {
    // A segment without length would make the divisor of t below zero.
    if (a == b) {
        return Distance(*this, a);
    }
    const double abx = static_cast<double>(b.x) - a.x;
    const double aby = static_cast<double>(b.y) - a.y;
    const double apx = static_cast<double>(x) - a.x;
    const double apy = static_cast<double>(y) - a.y;
    // The projection parameter is 0 at a and 1 at b. For a (0, 0), b (10, 0) and the point (3, 4)
    // it is 30 / 100 = 0.3, and the last line returns |4 * 10 - 3 * 0| / 10 = 4.
    const double t = (apx * abx + apy * aby) / (abx * abx + aby * aby);
    if (t < 0 || std::fabs(t) <= kGeometryTolerance) {
        return Distance(*this, a);
    }
    if (t > 1 || std::fabs(t - 1) <= kGeometryTolerance) {
        return Distance(*this, b);
    }
    return std::fabs(apy * abx - apx * aby) / std::hypot(abx, aby);
}

int IntPoint::SegmentIntersection(const IntPoint& p2, const IntPoint& q1, const IntPoint& q2,
                                  bool* proper) const noexcept {
    const IntPoint& p1 = *this;
    if (proper != nullptr) {
        *proper = false;
    }
    // This also settles collinear segments with a gap between them, which the orientations alone
    // cannot tell from overlapping ones.
    if (RangesApart(p1.x, p2.x, q1.x, q2.x) || RangesApart(p1.y, p2.y, q1.y, q2.y)) {
        return 0;
    }
    const int pq1 = Orientation(p1, p2, q1);
    const int pq2 = Orientation(p1, p2, q2);
    if (SameSide(pq1, pq2)) {
        return 0;
    }
    const int qp1 = Orientation(q1, q2, p1);
    const int qp2 = Orientation(q1, q2, p2);
    if (SameSide(qp1, qp2)) {
        return 0;
    }
    // Neither pair of ends is on one side, so the segments meet; a zero among the signs means that
    // an end touches, which is not proper.
    if (pq1 != 0 || pq2 != 0 || qp1 != 0 || qp2 != 0) {
        if (proper != nullptr) {
            *proper = pq1 != 0 && pq2 != 0 && qp1 != 0 && qp2 != 0;
        }
        return 1;
    }
    // Collinear: which end points lie on the other segment decides between a touch and an
    // overlap.
    const bool a = InBox(q1, p1, p2);
    const bool b = InBox(q2, p1, p2);
    const bool c = InBox(p1, q1, q2);
    const bool d = InBox(p2, q1, q2);
    if ((a && b) || (c && d)) {
        return 2;
    }
    // One end of each segment lies on the other, so the common stretch runs between these two ends
    // and shrinks to a point when they are equal. On one line, 0..4 and 4..9 give 1 through the a
    // and d case, while 0..4 and 3..9 give 2.
    if (a && c) {
        return q1 == p1 && !b && !d ? 1 : 2;
    }
    if (a && d) {
        return q1 == p2 && !b && !c ? 1 : 2;
    }
    if (b && c) {
        return q2 == p1 && !a && !d ? 1 : 2;
    }
    if (b && d) {
        return q2 == p2 && !a && !c ? 1 : 2;
    }
    return 0;
}

}  // namespace Tavrik
