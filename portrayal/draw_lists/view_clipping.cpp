// Segment, polyline and ring clipping against g_clipRect.
#include "portrayal/draw_lists/view_clipping.h"

#include <algorithm>
#include <limits>

#include "core/rounding.h"
#include "portrayal/draw_lists/pixel_math.h"

namespace Tavrik {

// Cuts polylines and rings to g_clipRect and gathers what is left in g_clipOutput. The public
// calls empty the output, reserve room and then either clip each segment on both axes and join the
// pieces into runs, or push a ring point by point through four chained stages, the last of which
// appends to the output. Rectangle, output and stage state are thread-local, so a thread must set
// its own rectangle first and read the result before it clips again.
thread_local IntRect g_clipRect;
thread_local GeometryI g_clipOutput;

namespace {

constexpr int kStages = 4;

// One stage of the ring clipper: it holds its first point back until the ring closes.
struct ClipStage {
    // While this is true, previous and previousInside are left over from an earlier ring; the
    // first point overwrites them.
    bool awaitingFirst = true;
    IntPoint first;
    IntPoint previous;
    bool previousInside = false;
};

thread_local ClipStage g_stages[kStages];

float Difference(std::int32_t a, std::int32_t b) noexcept {
    // Subtracting in 64 bits keeps far-apart coordinates from overflowing: 2,000,000,000 minus
    // -2,000,000,000 does not fit int32.
    return static_cast<float>(static_cast<std::int64_t>(a) - b);
}

// The capacity of a full array of `count` entries after growth: doubled, at least `minimum`;
// 0 when it cannot grow within int32.
std::int32_t DoubledCapacity(std::int32_t count, std::int32_t minimum) noexcept {
    if (count == std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return std::max(minimum, SaturateInt32(2LL * count));
}

// The output grows on demand, doubling, so that no input can write past it; the reservation of
// four points per input point is only the usual need. A growth that fails drops the point.
void AppendOutput(const IntPoint& p) {
    const std::int32_t count = g_clipOutput.PointCount();
    if (count == g_clipOutput.PointCapacity()) {
        const std::int32_t grown = DoubledCapacity(count, 16);
        if (grown == 0 || !g_clipOutput.Reserve(grown, 0)) {
            return;
        }
    }
    // The array is asked for after any growth, so the write does not go through a pointer taken
    // before it.
    g_clipOutput.Points()[count] = p;
    g_clipOutput.SetPointCount(count + 1);
}

void AppendPart(std::int32_t size) {
    const std::int32_t count = g_clipOutput.PartCount();
    if (count == g_clipOutput.PartCapacity()) {
        const std::int32_t grown = DoubledCapacity(count, 8);
        if (grown == 0 || !g_clipOutput.Reserve(0, grown)) {
            return;
        }
    }
    g_clipOutput.PartSizes()[count] = size;
    g_clipOutput.SetPartCount(count + 1);
}

// Calls `clip` with the points of each part in turn; sizes that would run past the points are
// cut at their end.
template <typename Clip>
void ForEachPart(const IntPoint* points, std::int32_t count, const std::int32_t* sizes, std::int32_t parts, Clip clip) {
    std::int32_t start = 0;
    for (std::int32_t part = 0; part < parts && start < count; ++part) {
        // A negative size counts as an empty part: 10 points with sizes 4, -1, 9 give parts of 4,
        // 0 and 6 points.
        const std::int32_t size = std::clamp(sizes[part], 0, count - start);
        clip(points + start, size);
        start += size;
    }
}

// Room for the usual output: four points per input point and one part per input point.
bool ReserveFor(std::int32_t points, std::int32_t parts) {
    const auto limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    return g_clipOutput.Reserve(static_cast<std::int32_t>(std::min<std::int64_t>(4LL * points, limit)), parts);
}

bool InsideClosed(const IntPoint& p) noexcept {
    return g_clipRect.minX <= p.x && p.x <= g_clipRect.maxX && g_clipRect.minY <= p.y && p.y <= g_clipRect.maxY;
}

// Appends the visible runs of one open polyline.
void ClipRun(const IntPoint* points, std::int32_t count) {
    // Points in the run still open, 0 when there is none; the points are already in the output,
    // their part size is not.
    std::int32_t run = 0;
    for (std::int32_t j = 0; j + 1 < count; ++j) {
        // The ends are copied because clipping moves them, while the test below needs the
        // unclipped points[j].
        IntPoint start = points[j];
        IntPoint end = points[j + 1];
        // The second call swaps the coordinates and works on the ends the first has already moved,
        // so the order of the two matters to the rounding.
        if (ClipSegmentAxis(start.x, start.y, end.x, end.y, g_clipRect.minX, g_clipRect.maxX) == 0 ||
            ClipSegmentAxis(start.y, start.x, end.y, end.x, g_clipRect.minY, g_clipRect.maxY) == 0) {
            continue;
        }
        // If points[j] is inside, the segment before it was visible and ended there unmoved, so it
        // is already the last output point and the run goes on. With a rectangle of 0 to 10, the
        // line (2,5) (8,5) (20,5) (4,5) gives a run of three ending at (10,5), then a new run
        // (10,5) (4,5).
        if (run > 0 && InsideClosed(points[j])) {
            AppendOutput(end);
            ++run;
            continue;
        }
        if (run > 0) {
            AppendPart(run);
        }
        AppendOutput(start);
        AppendOutput(end);
        run = 2;
    }
    if (run > 0) {
        AppendPart(run);
    }
}

// The right and bottom tests are strict, the left and top ones are not, so a point exactly on maxX
// is outside and is replaced by intersections on that edge.
bool InsideStage(const IntPoint& p, int stage) noexcept {
    switch (stage) {
    case 0:
        return p.x < g_clipRect.maxX;
    case 1:
        return p.y >= g_clipRect.minY;
    case 2:
        return p.x >= g_clipRect.minX;
    default:
        return p.y < g_clipRect.maxY;
    }
}

void PassOn(const IntPoint& p, int stage) {
    if (stage < kStages - 1) {
        ClipPolygonStage(p, stage + 1);
    } else {
        AppendOutput(p);
    }
}

// Needs at least one point, which the callers check; otherwise the first point read back below
// would belong to an earlier ring.
void ClipRing(const IntPoint* points, std::int32_t count) {
    for (ClipStage& stage : g_stages) {
        stage.awaitingFirst = true;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        ClipPolygonStage(points[i], 0);
    }
    const IntPoint first = g_stages[0].first;
    // Repeating the first point closes the ring at stage 0 and may still send points down the
    // chain, so the later stages can be closed only after it. Each stage emits its held point
    // last: a ring A B C D E wholly inside comes out as E A B C D.
    ClipPolygonStage(first, 0);
    ClipPolygonFlush(1);
}

}  // namespace

int ClipSegmentAxis(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2, std::int32_t a,
                    std::int32_t b) noexcept {
    const std::int32_t c = x1;
    const std::int32_t d = x2;
    // Reads y1 and y2 by reference, so each branch must take the slope before it moves an end.
    // Every branch that calls it has its ends on different sides of a limit, so the divisor is not
    // zero.
    const auto slope = [&] { return Difference(y2, y1) / Difference(d, c); };
    if (c < a) {
        if (d < a) {
            return 0;
        }
        const float s = slope();
        x1 = a;
        // For a = 0 the segment (-4,0) to (4,8) has slope 1, and y1 becomes 0 - (-4) = 4, the
        // height at x = 0.
        y1 = SaturateInt32(y1 - TruncateInt32(Difference(c, a) * s));
        // The segment may span the whole range; the far end is then moved with the same slope,
        // taken from the unclipped ends.
        if (d > b) {
            x2 = b;
            y2 = SaturateInt32(y2 + TruncateInt32(Difference(b, d) * s));
        }
        return 2;
    }
    if (c > b) {
        if (d > b) {
            return 0;
        }
        const float s = slope();
        x1 = b;
        y1 = SaturateInt32(y1 + TruncateInt32(Difference(b, c) * s));
        if (d < a) {
            x2 = a;
            y2 = SaturateInt32(y2 - TruncateInt32(Difference(d, a) * s));
        }
        return 2;
    }
    if (d > b) {
        const float s = slope();
        x2 = b;
        y2 = SaturateInt32(y2 + TruncateInt32(Difference(b, d) * s));
        return 2;
    }
    if (d >= a) {
        return 1;
    }
    const float s = slope();
    x2 = a;
    y2 = SaturateInt32(y2 - TruncateInt32(Difference(d, a) * s));
    return 2;
}

void ClipPolyline(const IntPoint* points, std::int32_t count) {
    g_clipOutput.Clear();
    // A run holds at least one segment, so there are fewer runs than points and `count` parts are
    // enough.
    if (points == nullptr || count < 2 || !ReserveFor(count, count)) {
        return;
    }
    ClipRun(points, count);
}

void ClipPolylines(const IntPoint* points, std::int32_t count, const std::int32_t* partSizes, std::int32_t partCount) {
    if (partCount < 2 || partSizes == nullptr) {
        ClipPolyline(points, count);
        return;
    }
    g_clipOutput.Clear();
    if (points == nullptr || count < 2 || !ReserveFor(count, count)) {
        return;
    }
    // The run counter is local to ClipRun, so each part closes its own last run; parts of fewer
    // than two points have no segment and add nothing.
    ForEachPart(points, count, partSizes, partCount, ClipRun);
}

IntPoint ClipEdgeIntersection(const IntPoint& previous, const IntPoint& point, int stage) noexcept {
    if (stage == 0 || stage == 2) {
        const std::int32_t x = stage == 0 ? g_clipRect.maxX : g_clipRect.minX;
        // Guards the division for direct callers; the stages ask for an intersection just when the
        // two points lie on different sides of the edge.
        if (point.x == previous.x) {
            return {x, previous.y};
        }
        // The edge coordinate itself is returned exactly and just the other one is interpolated:
        // with maxX = 10, (4,0) to (16,6) gives 6 / 12 * 6 + 0 = 3, so (10,3).
        const float y = Difference(point.y, previous.y) / Difference(point.x, previous.x) * Difference(x, previous.x) +
                        static_cast<float>(previous.y);
        return {x, RoundToInt(y)};
    }
    const std::int32_t y = stage == 1 ? g_clipRect.minY : g_clipRect.maxY;
    if (point.y == previous.y) {
        return {previous.x, y};
    }
    const float x = Difference(point.x, previous.x) / Difference(point.y, previous.y) * Difference(y, previous.y) +
                    static_cast<float>(previous.x);
    return {RoundToInt(x), y};
}

void ClipPolygonStage(const IntPoint& point, int stage) {
    ClipStage& state = g_stages[stage];
    const bool inside = InsideStage(point, stage);
    if (state.awaitingFirst) {
        state.first = point;
        state.awaitingFirst = false;
    } else if (inside) {
        // An edge coming in yields the crossing and then the point, one going out just the
        // crossing, and one that stays outside nothing.
        if (!state.previousInside) {
            PassOn(ClipEdgeIntersection(state.previous, point, stage), stage);
        }
        PassOn(point, stage);
    } else if (state.previousInside) {
        PassOn(ClipEdgeIntersection(state.previous, point, stage), stage);
    }
    state.previous = point;
    state.previousInside = inside;
}

void ClipPolygonFlush(int stage) {
    // The stages must close in rising order, since closing one can hand more points to the next.
    for (int k = std::max(stage, 0); k < kStages; ++k) {
        // A stage that never received a point has no ring to close.
        if (!g_stages[k].awaitingFirst) {
            const IntPoint first = g_stages[k].first;
            ClipPolygonStage(first, k);
        }
    }
}

void ClipPolygon(const IntPoint* points, std::int32_t count) {
    g_clipOutput.Clear();
    if (points == nullptr || count < 2 || !ReserveFor(count, 0)) {
        return;
    }
    ClipRing(points, count);
}

void ClipPolygons(const IntPoint* points, std::int32_t count, const std::int32_t* ringSizes, std::int32_t ringCount) {
    if (ringCount < 2 || ringSizes == nullptr) {
        ClipPolygon(points, count);
        return;
    }
    g_clipOutput.Clear();
    if (points == nullptr || count < 2 || !ReserveFor(count, ringCount)) {
        return;
    }
    ForEachPart(points, count, ringSizes, ringCount, [](const IntPoint* ring, std::int32_t size) {
        if (size < 2) {
            return;
        }
        const std::int32_t before = g_clipOutput.PointCount();
        ClipRing(ring, size);
        // Rings cut away entirely get no part; the size is the growth of the output, as clipping
        // can add points as well as remove them.
        if (g_clipOutput.PointCount() > before) {
            AppendPart(g_clipOutput.PointCount() - before);
        }
    });
}

}  // namespace Tavrik
