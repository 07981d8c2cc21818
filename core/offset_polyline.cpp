// Offset polylines: each segment moved sideways, joined at outer corners by a mitre while it
// stays within twice the offset distance (else a bevel), and at inner corners by the crossing
// of the two offset segments when they meet (else the line breaks there).
#include "core/offset_polyline.h"

#include <cmath>
#include <numbers>

#include "core/exact_sign.h"
#include "core/rounding.h"

namespace Tavrik {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;
// A mitre is kept while 1/|v| <= 2, i.e. its tip lies at most twice the offset from the vertex
// (corners of 60 degrees or more).
constexpr double kMinMitreCosine = 0.5;

// atan2 brought into [0, 2*pi).
double Direction(double dy, double dx) noexcept {
    const double angle = std::atan2(dy, dx);
    return angle < 0 ? angle + kTwoPi : angle;
}

IntPoint Offset(const IntPoint& a, const IntPoint& b, std::int32_t d) noexcept {
    IntPoint result;
    OffsetPoint(a.x, a.y, b.x, b.y, d, result.x, result.y);
    return result;
}

// Where the lines through p1-p2 and p3-p4 meet; false when they are parallel.
bool LineCrossing(const IntPoint& p1, const IntPoint& p2, const IntPoint& p3, const IntPoint& p4,
                  IntPoint& at) noexcept {
    const double dx12 = static_cast<double>(p1.x) - p2.x;
    const double dy12 = static_cast<double>(p1.y) - p2.y;
    const double dx34 = static_cast<double>(p3.x) - p4.x;
    const double dy34 = static_cast<double>(p3.y) - p4.y;
    const double den = dx34 * dy12 - dx12 * dy34;
    if (den == 0) {
        return false;
    }
    const double d1 = static_cast<double>(p1.x) * p2.y - static_cast<double>(p2.x) * p1.y;
    const double d2 = static_cast<double>(p3.x) * p4.y - static_cast<double>(p3.y) * p4.x;
    at = {RoundHalfAway((dx12 * d2 - dx34 * d1) / den), RoundHalfAway((d2 * dy12 - dy34 * d1) / den)};
    return true;
}

void Write(std::vector<std::int32_t>& out, const IntPoint& p) {
    out.push_back(p.x);
    out.push_back(p.y);
}

}  // namespace

void OffsetPoint(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t d,
                 std::int32_t& outX, std::int32_t& outY) {
    const double f = Direction(static_cast<double>(ay) - by, static_cast<double>(bx) - ax) + kHalfPi;
    outX = RoundHalfAway(ax + std::cos(f) * d);
    outY = RoundHalfAway(ay - std::sin(f) * d);
}

std::int32_t OffsetJoin(const IntPoint& prev, const IntPoint& vertex, const IntPoint& next, std::int32_t d,
                        IntPoint& a, IntPoint& b) {
    const double t = Direction(static_cast<double>(vertex.y) - prev.y, static_cast<double>(prev.x) - vertex.x);
    const double m = Direction(static_cast<double>(vertex.y) - next.y, static_cast<double>(next.x) - vertex.x);
    const double u = (t + m) / 2;
    const double v = std::cos(u - t + kHalfPi);
    const int turn = SignOfDeterminant(static_cast<double>(vertex.x) - prev.x, static_cast<double>(vertex.y) - prev.y,
                                       static_cast<double>(next.x) - vertex.x, static_cast<double>(next.y) - vertex.y);
    if (static_cast<std::int64_t>(turn) * d < 0) {
        // Inner side of the turn: the two offset segments usually cross near the vertex.
        const IntPoint p1 = Offset(prev, vertex, d);
        const IntPoint p2 = Offset(vertex, prev, -d);
        const IntPoint p3 = Offset(vertex, next, d);
        const IntPoint p4 = Offset(next, vertex, -d);
        if (p1.SegmentIntersection(p2, p3, p4) == 1 && LineCrossing(p1, p2, p3, p4, a)) {
            return 1;
        }
        a = p2;
        b = p3;
        return 2;
    }
    if (std::fabs(v) >= kMinMitreCosine) {
        a = {RoundHalfAway(vertex.x + std::cos(u) * d / v), RoundHalfAway(vertex.y - std::sin(u) * d / v)};
        return 1;
    }
    a = Offset(vertex, prev, -d);
    b = Offset(vertex, next, d);
    return 2;
}

std::int32_t OffsetPolyline(const IntPoint* points, std::int32_t count, std::int32_t d,
                            std::vector<std::int32_t>& out, std::vector<std::int32_t>& runs) {
    out.clear();
    runs.clear();
    if (points == nullptr || count < 2) {
        return 0;
    }
    if (d == 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            Write(out, points[i]);
        }
        return count;
    }
    std::vector<IntPoint> kept{points[0]};
    for (std::int32_t i = 1; i < count; ++i) {
        if (points[i] != kept.back()) {
            kept.push_back(points[i]);
        }
    }
    const std::size_t m = kept.size();
    if (m < 2) {
        return 0;
    }
    bool closed = kept.front() == kept.back();
    IntPoint a;
    IntPoint b;
    IntPoint first;
    if (closed) {
        // A break at the closing vertex makes the line open there.
        const std::int32_t j = OffsetJoin(kept[m - 2], kept[0], kept[1], d, a, b);
        closed = j != 2;
        first = closed ? a : b;
    } else {
        first = Offset(kept[0], kept[1], d);
    }
    Write(out, first);
    std::int32_t written = 1;
    std::int32_t runStart = 0;
    for (std::size_t i = 1; i + 1 < m; ++i) {
        const std::int32_t j = OffsetJoin(kept[i - 1], kept[i], kept[i + 1], d, a, b);
        Write(out, a);
        if (j == 2) {
            Write(out, b);
            runs.push_back(written - runStart + 1);
            runStart = written + 1;
        }
        written += j;
    }
    Write(out, closed ? first : Offset(kept[m - 1], kept[m - 2], -d));
    if (runStart > 0) {
        runs.push_back(written + 1 - runStart);
    }
    return written + 1;
}

}  // namespace Tavrik
