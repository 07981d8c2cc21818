// Line drawing of the symbol renderer: plain, dashed and dotted polylines clipped to the
// renderer's clip rectangle, and complex line styles laid out period by period along the line.
//
// Dash patterns and line-style periods are measured along the unclipped polyline, so clipping
// (and with it the tile a line is drawn in) never shifts a pattern: two tiles meet without a seam.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/offset_polyline.h"
#include "core/rounding.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/linestyle_run.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/symbol.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {
namespace {

// Strokes polylines on the bound canvas, cut at clipRect. Plain and dashed lines gather points in
// strokeRun_ and stroke them whenever the visible line breaks off or a dash ends. For complex
// lines StrokeLineStyle collects one repetition of the style at a time in run_, and
// DrawLinestylePeriod places the symbols and paths of that repetition, taking symbol images from a
// cache. Both buffers belong to the renderer and are overwritten by the next line, so nothing may
// hold on to their contents.
constexpr double kTolerance = 1e-6;
// A line-style symbol is drawn as an image when its stretch of line is this straight: the chord
// differs from the stretch by less than a fifth (at least 2 pixels).
constexpr double kStraightFraction = 5.0;
constexpr double kStraightPixels = 2.0;

struct ClippedSegment {
    bool visible = false;
    IntPoint a;
    IntPoint b;
    // True when the line leaves the rectangle within this segment, so that whatever has been
    // collected must be drawn at the cut.
    bool endMoved = false;
};

// The segment cut to the closed rectangle, the cut ends truncated to whole pixels (the form the
// line-style runs walk).
ClippedSegment ClipToRect(const IntPoint& from, const IntPoint& to, const ClipRect& clip) {
    ClippedSegment out;
    std::int32_t x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    // The first call cuts against left and right, and the second does the same for top and bottom
    // with the axes swapped, starting from the ends already cut.
    if (ClipSegmentAxis(x1, y1, x2, y2, clip.left, clip.right) == 0) {
        return out;
    }
    if (ClipSegmentAxis(y1, x1, y2, x2, clip.top, clip.bottom) == 0) {
        return out;
    }
    out.visible = true;
    out.a = {x1, y1};
    out.b = {x2, y2};
    out.endMoved = x2 != to.x || y2 != to.y;
    return out;
}

// The same with the cut ends kept exact: a stroke cut at the clip rectangle keeps the direction
// of the whole segment to the sub-pixel, so tiles that cut one line at different places paint the
// same pixels where they meet.
struct ExactSegment {
    bool visible = false;
    PointF a;
    PointF b;
    bool startMoved = false;
    bool endMoved = false;
};

// Liang-Barsky clipping: the segment is from + t * (dx, dy), and each side of the rectangle either
// raises t0, where the line enters, or lowers t1, where it leaves. For (0, 0) to (100, 0) with
// left 20 and right 60, t0 becomes 0.2 and t1 becomes 0.6, which gives (20, 0) to (60, 0).
ExactSegment ClipExact(const IntPoint& from, const IntPoint& to, const ClipRect& clip) {
    double t0 = 0;
    double t1 = 1;
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(from.x) - clip.left, static_cast<double>(clip.right) - from.x,
                         static_cast<double>(from.y) - clip.top, static_cast<double>(clip.bottom) - from.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is either wholly beyond it or not limited
        // by it. The test also keeps a segment of no length from dividing by 0.
        if (p[i] == 0) {
            if (q[i] < 0) return {};
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        // Equal values still count as visible, so a segment that only touches a corner gives two
        // equal points.
        if (t0 > t1) return {};
    }
    ExactSegment out;
    out.visible = true;
    out.a = PointF{static_cast<float>(from.x + dx * t0), static_cast<float>(from.y + dy * t0)};
    out.b = PointF{static_cast<float>(from.x + dx * t1), static_cast<float>(from.y + dy * t1)};
    out.startMoved = t0 > 0;
    out.endMoved = t1 < 1;
    return out;
}

PointF ToFloat(const IntPoint& point) noexcept {
    return PointF{static_cast<float>(point.x), static_cast<float>(point.y)};
}

bool SamePoint(const PointF& a, const PointF& b) noexcept { return a.x == b.x && a.y == b.y; }

double Distance(const IntPoint& a, const IntPoint& b) noexcept {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// The integer part taken modulo the period, the fraction kept.
double PhaseIn(double distance, std::int32_t period) noexcept {
    // A distance of 47.25 with a period of 20 gives 7.25. The result is at least 0 and below the
    // period for any distance from 0 up.
    const double whole = std::floor(distance);
    return std::fmod(whole, static_cast<double>(period)) + (distance - whole);
}

// The result is rounded to whole pixels, with t = 0 giving a and t = 1 giving b.
IntPoint Lerp(const IntPoint& a, const IntPoint& b, double t) noexcept {
    return {RoundHalfAway(a.x + (b.x - a.x) * t), RoundHalfAway(a.y + (b.y - a.y) * t)};
}

}  // namespace

// One unit of width is 0.25 mm at scale 1.0: width 2 with 0.2 mm pixels is 2.5 pixels. The lower
// limit of half a pixel keeps thin lines visible at small scales.
float SymbolRenderer::LineWidthPixels(float width) const noexcept {
    return std::max(0.5f, width * symbolScale_ * 0.25f / pixelSizeMm_);
}

void SymbolRenderer::StrokePoints(const IntPoint* points, std::int32_t count) {
    if (canvas_ == nullptr || count < 2) {
        return;
    }
    if (count == 2) {
        canvas_->DrawLine(static_cast<float>(points[0].x), static_cast<float>(points[0].y),
                          static_cast<float>(points[1].x), static_cast<float>(points[1].y));
        return;
    }
    canvas_->MoveTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y));
    for (std::int32_t i = 1; i < count; ++i) {
        canvas_->LineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    }
    // A line that ends where it began is closed, so that the corner there gets a join instead of
    // two caps.
    if (points[0].x == points[count - 1].x && points[0].y == points[count - 1].y) {
        canvas_->ClosePath();
    }
    canvas_->DrawPath(Canvas::kStroke);
}

// Fewer than two points draw nothing, which lets the callers below hand over an empty or barely
// begun run without checking it first.
void SymbolRenderer::StrokeFloatPoints(const PointF* points, std::size_t count) {
    if (canvas_ == nullptr || count < 2) {
        return;
    }
    if (count == 2) {
        canvas_->DrawLine(points[0].x, points[0].y, points[1].x, points[1].y);
        return;
    }
    canvas_->MoveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < count; ++i) {
        canvas_->LineTo(points[i].x, points[i].y);
    }
    if (SamePoint(points[0], points[count - 1])) {
        canvas_->ClosePath();
    }
    canvas_->DrawPath(Canvas::kStroke);
}

// Strokes the visible parts with the width, colour, cap and join already set on the canvas.
// Segments that follow on from each other are kept in one run, so that their corners are joined.
void SymbolRenderer::DrawClippedPolyline(const IntPoint* points, std::int32_t count) {
    if (canvas_ == nullptr || count < 2) {
        return;
    }
    std::vector<PointF>& run = strokeRun_;
    run.clear();
    // Most lines lie wholly inside: clipping each segment would give back every point as it is.
    const ClipRect& clip = clipRect;
    if (std::all_of(points, points + count, [&clip](const IntPoint& p) {
            return p.x >= clip.left && p.x <= clip.right && p.y >= clip.top && p.y <= clip.bottom;
        })) {
        for (std::int32_t i = 0; i < count; ++i) {
            run.push_back(ToFloat(points[i]));
        }
        StrokeFloatPoints(run.data(), run.size());
        return;
    }
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const ExactSegment segment = ClipExact(points[i], points[i + 1], clipRect);
        if (!segment.visible) {
            StrokeFloatPoints(run.data(), run.size());
            run.clear();
            continue;
        }
        // Exact comparison is enough: an uncut end is computed from the whole-number vertex
        // without any rounding, so the shared vertex of two segments comes out equal. A difference
        // means that the line enters the rectangle anew.
        if (run.empty() || !SamePoint(run.back(), segment.a)) {
            StrokeFloatPoints(run.data(), run.size());
            run.clear();
            run.push_back(segment.a);
        }
        run.push_back(segment.b);
        // The line goes outside here, so the run is stroked at once and a later segment begins a
        // new one.
        if (segment.endMoved) {
            StrokeFloatPoints(run.data(), run.size());
            run.clear();
        }
    }
    StrokeFloatPoints(run.data(), run.size());
}

// The sum of walked, the length of the earlier segments, and position, the distance along this
// one, decides between dash and gap. An unfinished dash stays in the buffer over a vertex, so that
// it bends with the line. A dash length of 0 or less, or a negative gap, draws nothing.
void SymbolRenderer::DrawDashedPolyline(const IntPoint* points, std::int32_t count, std::int32_t on,
                                        std::int32_t off) {
    if (canvas_ == nullptr || count < 2 || on <= 0 || off < 0) {
        return;
    }
    const std::int32_t period = on + off;
    double walked = 0;  // along the unclipped polyline
    std::vector<PointF>& dash = strokeRun_;
    dash.clear();
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const IntPoint& from = points[i];
        const IntPoint& to = points[i + 1];
        const double length = Distance(from, to);
        // A repeated vertex has no direction, and its length would be a divisor below. The dash
        // under way simply continues past it.
        if (length <= kTolerance) {
            continue;
        }
        const ExactSegment segment = ClipExact(from, to, clipRect);
        if (!segment.visible) {
            StrokeFloatPoints(dash.data(), dash.size());
            dash.clear();
            // Hidden length is counted too, so that the pattern is in step when the line comes
            // back into view.
            walked += length;
            continue;
        }
        // Both distances are measured from the unclipped start of the segment, the same origin
        // that walked refers to.
        const double start = std::hypot(segment.a.x - from.x, segment.a.y - from.y);
        const double end = std::hypot(segment.b.x - from.x, segment.b.y - from.y);
        if (end - start <= kTolerance) {
            StrokeFloatPoints(dash.data(), dash.size());
            dash.clear();
            walked += length;
            continue;
        }
        double position = start;
        while (position < end - kTolerance) {
            // With 18 pixels on and 9 off, walked 20 and position 10 give 30 modulo 27 = 3. The
            // dash thus has 15 pixels left and ends at position 25.
            const double phase = PhaseIn(walked + position, period);
            if (phase < on) {
                // Points already in the buffer mean that the dash came over from the previous
                // segment, whose last point is this segment's first.
                if (dash.empty()) {
                    dash.push_back(ToFloat(Lerp(from, to, position / length)));
                }
                const double dashEnd = position + (on - phase);
                if (dashEnd < end - kTolerance) {
                    dash.push_back(ToFloat(Lerp(from, to, dashEnd / length)));
                    StrokeFloatPoints(dash.data(), dash.size());
                    dash.clear();
                    position = dashEnd;
                } else {
                    // The dash reaches the end of the visible part, so it is left open here; the
                    // next segment lengthens it or, if a gap begins there, strokes it.
                    dash.push_back(segment.b);
                    position = end;
                }
            } else {
                StrokeFloatPoints(dash.data(), dash.size());
                dash.clear();
                // Jumps to the start of the next period. The phase is below the period, so the
                // step is above 0 and the loop moves on.
                position += period - phase;
            }
        }
        if (segment.endMoved) {
            StrokeFloatPoints(dash.data(), dash.size());
            dash.clear();
        }
        walked += length;
    }
    StrokeFloatPoints(dash.data(), dash.size());
}

void SymbolRenderer::DrawPolyline(const IntPoint* points, std::int32_t count, float width, Rgba color,
                                  std::int32_t cap, std::int32_t join) {
    if (canvas_ == nullptr) {
        return;
    }
    canvas_->SetStrokeWidth(width);
    canvas_->SetStrokeColor(color.r, color.g, color.b, color.a);
    // The arguments number caps and joins from 1 and the canvas from 0; a value other than 1 or 2
    // becomes 2.
    canvas_->SetLineCap(cap == 1 ? 0 : cap == 2 ? 1 : 2);
    canvas_->SetLineJoin(join == 1 ? 0 : join == 2 ? 1 : 2);
    DrawClippedPolyline(points, count);
    // Cap 0 and join 2 are put back because DrawSimpleLines sets only width and colour and would
    // otherwise inherit the values of this line.
    canvas_->SetLineCap(0);
    canvas_->SetLineJoin(2);
}

void SymbolRenderer::DrawSimpleLine(const IntPoint* points, std::int32_t count, std::uint8_t style, float width,
                                    Rgba color) {
    DrawSimpleLines(points, &count, 1, style, width, color);
}

// The parts lie one after another in the point array, and the pattern starts afresh with each of
// them. Style 0 is solid, 1 is dashed and any other value is dotted.
void SymbolRenderer::DrawSimpleLines(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                                     std::uint8_t style, float width, Rgba color) {
    if (canvas_ == nullptr || points == nullptr) {
        return;
    }
    canvas_->SetStrokeWidth(width);
    canvas_->SetStrokeColor(color.r, color.g, color.b, color.a);
    for (std::int32_t part = 0; part < partCount; ++part) {
        if (style == 0) {
            DrawClippedPolyline(points, partSizes[part]);
        } else if (style == 1) {
            DrawDashedPolyline(points, partSizes[part], dashLength_, dashGap_);
        } else {
            DrawDashedPolyline(points, partSizes[part], dotLength_, dotGap_);
        }
        // A negative size draws nothing and must not move the pointer backwards.
        points += std::max(0, partSizes[part]);
    }
}

void SymbolRenderer::DrawComplexLine(const IntPoint* points, std::int32_t count, std::int32_t styleIndex) {
    DrawComplexLines(points, &count, 1, styleIndex);
}

void SymbolRenderer::DrawComplexLines(const IntPoint* points, const std::int32_t* partSizes, std::int32_t partCount,
                                      std::int32_t styleIndex) {
    const LinestyleLayout* layout = LinestyleLayoutAt(styleIndex);
    // A period of 0 or less is refused here because StrokeLineStyle advances by whole periods and
    // would never reach the end of a segment.
    if (canvas_ == nullptr || layout == nullptr || layout->style == nullptr || layout->period <= 0) {
        return;
    }
    if (!run_) {
        run_ = std::make_unique<LinestyleRun>();
    }
    run_->styleIndex = static_cast<std::int16_t>(styleIndex);
    // The layout is only borrowed. DrawLinestylePeriod reads it through the run, so it has to be
    // set before the first part is stroked.
    run_->layout = layout;
    for (std::int32_t part = 0; part < partCount; ++part) {
        StrokeLineStyle(points, partSizes[part], *layout, styleIndex);
        points += std::max(0, partSizes[part]);
    }
}

// Cuts the visible line at the borders of the repetitions and draws each piece by itself. With a
// period of 50, a single segment of 120 gives pieces of 50, 50 and 20. A piece can bend over
// several vertices, and it is incomplete where the line ends or is clipped; its phase tells how
// far into the repetition it begins.
void SymbolRenderer::StrokeLineStyle(const IntPoint* points, std::int32_t count, const LinestyleLayout& layout,
                                     std::int32_t styleIndex) {
    LinestyleRun& run = *run_;
    const std::int32_t period = layout.period;
    auto clear = [&run] {
        run.pointCount = 0;
        run.points.clear();
        run.segmentLengths.clear();
    };
    auto append = [&run](const IntPoint& point, double length) {
        run.points.push_back(point);
        run.segmentLengths.push_back(length);
        ++run.pointCount;
    };
    // Stores a point without a length, while append stores both, so a run has one length fewer
    // than it has points.
    auto start = [&](const IntPoint& point, double phase, const IntPoint& vertex, double length) {
        clear();
        run.phase = phase;
        run.points.push_back(point);
        run.pointCount = 1;
        // These two describe the whole unclipped segment, although the run itself may begin at a
        // cut in the middle of it.
        run.firstVertex = vertex;
        run.firstSegmentLength = length;
    };
    // The run is emptied even when it was too short to draw, so that the next segment begins a new
    // one.
    auto draw = [&] {
        if (run.pointCount >= 2) {
            DrawLinestylePeriod(styleIndex);
        }
        clear();
    };
    clear();
    double walked = 0;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[i + 1];
        const double m = Distance(a, b);
        const bool lastSegment = i + 2 == count;
        const ClippedSegment segment = ClipToRect(a, b, clipRect);
        if (!segment.visible) {
            clear();
            walked += m;
            continue;
        }
        if (m <= kTolerance) {
            // No later segment will draw what has been collected, so a repeated point at the end
            // of the line must do it.
            if (lastSegment) {
                draw();
            }
            continue;
        }
        const double s = Distance(a, segment.a);
        double remaining = Distance(segment.a, segment.b);
        if (remaining <= kTolerance) {
            draw();
            walked += m;
            continue;
        }
        const double phase = PhaseIn(walked + s, period);
        // The length left in the current repetition: a phase of 30 in a period of 50 leaves 20.
        double r = period - phase;
        // A run that is not empty has come over the vertex from the previous segment and keeps the
        // phase it began with.
        if (run.pointCount == 0) {
            start(segment.a, phase, a, m);
        }
        IntPoint position = segment.a;
        double along = s;
        while (true) {
            // The repetition ends where the visible part ends. This is tested first and with a
            // tolerance, so that rounding does not leave a tiny leftover piece.
            if (std::fabs(r - remaining) <= kTolerance) {
                append(segment.b, r);
                run.lastVertex = b;
                run.lastSegmentLength = m;
                draw();
                break;
            }
            if (r > remaining) {
                append(segment.b, remaining);
                run.lastVertex = b;
                run.lastSegmentLength = m;
                // Otherwise the repetition goes on round the corner, and its points wait in the
                // run for the next segment.
                if (lastSegment || segment.endMoved) {
                    draw();
                }
                break;
            }
            along += r;
            // Measured from the segment's own start and not from the last border, so that the
            // rounding to whole pixels does not add up over many repetitions.
            const IntPoint q = Lerp(a, b, along / m);
            append(q, r);
            run.lastVertex = b;
            run.lastSegmentLength = m;
            draw();
            start(q, 0, a, m);
            position = q;
            remaining -= r;
            r = period;
        }
        walked += m;
    }
}

// Places one repetition along the piece held in the run, first the symbol groups and then the
// paths over them. Positions in the layout are distances into the repetition, which PointAt turns
// into a point and the segment it lies on.
void SymbolRenderer::DrawLinestylePeriod(std::int32_t styleIndex) {
    LinestyleRun& run = *run_;
    const LinestyleLayout& layout = *run.layout;
    const float plainWidth = LineWidthPixels(1.0f);
    for (std::size_t item = 0; item < layout.symbolGroups.size(); ++item) {
        const LinestyleSymbolItem& group = *layout.symbolGroups[item];
        const LinestylePoint p0 = run.PointAt(group.start);
        const LinestylePoint p1 = run.PointAt(group.end);
        if (!p0.found || !p1.found) {
            continue;
        }
        const std::int32_t i0 = p0.segment;
        // The vertices between the two ends are i0 + 1 to i1 - 1. With p0 on segment 0 and p1
        // inside segment 2, i1 is 3 and vertices 1 and 2 lie between them.
        const std::int32_t i1 = p1.segment + (p1.inside ? 1 : 0);
        const double chord = std::hypot(static_cast<double>(p1.x - p0.x), static_cast<double>(p1.y - p0.y));
        // Besides skipping empty stretches, this keeps the chord from being 0 where it is a
        // divisor below.
        if (i0 >= i1 || chord == 0) {
            continue;
        }
        const double stretch = group.end - group.start;
        // For a stretch of 30 the limit is 6: a chord of 25 still takes the image, one of 24 does
        // not. For a stretch of 5 the fixed limit of 2 applies.
        if (std::fabs(stretch - chord) < std::max(stretch / kStraightFraction, kStraightPixels)) {
            // The y difference is reversed because screen y grows downwards, so angles count
            // counter-clockwise as seen: a line running straight down gives -90, which becomes
            // 270. Whole degrees limit a group to 360 different images in the cache.
            double degrees = std::round(std::atan2(static_cast<double>(p0.y - p1.y), static_cast<double>(p1.x - p0.x)) *
                                        57.29577951308232);
            if (degrees < 0) {
                degrees += 360;
            }
            // The group's image is anchored at the pivot, which lies `layout.pivot` into the repetition.
            const double back = group.start - layout.pivot;
            // Steps back from the group's start along the chord. With the group at 30 and the
            // pivot at 10, the step is 20, so a start at x = 100 on a line to the right puts the
            // pivot at 80.
            const std::int32_t x = RoundHalfAway(p0.x - back * (p1.x - p0.x) / chord);
            const std::int32_t y = RoundHalfAway(p0.y - back * (p1.y - p0.y) / chord);
            DrawLinestyleSymbol(layout, styleIndex, item, x, y, static_cast<std::uint16_t>(degrees));
        } else if (!group.covered && canvas_ != nullptr) {
            // The line bends too much here for a rigid image, so the group is replaced by a plain
            // stroke in its colour that follows the bend.
            std::vector<IntPoint> bent{{p0.x, p0.y}};
            for (std::int32_t v = i0 + 1; v < i1 && v < run.pointCount; ++v) {
                bent.push_back(run.points[static_cast<std::size_t>(v)]);
            }
            bent.push_back({p1.x, p1.y});
            canvas_->SetStrokeWidth(plainWidth);
            canvas_->SetStrokeColor(group.color.r, group.color.g, group.color.b, group.color.a);
            StrokePoints(bent.data(), static_cast<std::int32_t>(bent.size()));
        }
    }
    std::vector<std::int32_t> offsetPoints;
    std::vector<std::int32_t> runs;
    for (const auto& path : layout.pathItems) {
        const LinestylePoint p0 = run.PointAt(path->start);
        const LinestylePoint p1 = run.PointAt(path->end);
        // A path is dropped only when neither end is found, while a symbol group above needs both.
        if (!p0.found && !p1.found) {
            continue;
        }
        const std::int32_t i0 = p0.segment;
        const std::int32_t i1 = p1.segment + (p1.inside ? 1 : 0);
        if (i0 >= i1 || canvas_ == nullptr) {
            continue;
        }
        std::vector<IntPoint> stretch{{p0.x, p0.y}};
        for (std::int32_t v = i0 + 1; v < i1 && v < run.pointCount; ++v) {
            stretch.push_back(run.points[static_cast<std::size_t>(v)]);
        }
        stretch.push_back({p1.x, p1.y});
        canvas_->SetStrokeWidth(path->width);
        canvas_->SetStrokeColor(path->color.r, path->color.g, path->color.b, path->color.a);
        canvas_->SetLineCap(path->cap == 1 ? 0 : path->cap == 2 ? 1 : 2);
        canvas_->SetLineJoin(path->join == 1 ? 0 : path->join == 2 ? 1 : 2);
        if (path->offset == 0) {
            StrokePoints(stretch.data(), static_cast<std::int32_t>(stretch.size()));
        } else {
            const std::int32_t n = OffsetPolyline(stretch.data(), static_cast<std::int32_t>(stretch.size()),
                                                  path->offset, offsetPoints, runs);
            std::vector<IntPoint> moved;
            for (std::int32_t k = 0; k < n; ++k) {
                // The offset coordinates come as a flat list of x and y in turn, so point k is at
                // 2k and 2k + 1.
                moved.push_back({offsetPoints[2 * static_cast<std::size_t>(k)],
                                 offsetPoints[2 * static_cast<std::size_t>(k) + 1]});
            }
            // The shifted line may come back in several pieces, whose sizes are in runs and whose
            // points follow one another. Without any sizes it is one piece.
            if (runs.empty()) {
                StrokePoints(moved.data(), n);
            } else {
                std::int32_t first = 0;
                for (const std::int32_t size : runs) {
                    StrokePoints(moved.data() + first, size);
                    first += size;
                }
            }
        }
        canvas_->SetLineCap(0);
        canvas_->SetLineJoin(2);
    }
}

// Draws one symbol group with the style's pivot at (x, y), turned by whole degrees, and renders
// its image only when the cache does not hold it.
const CachedBitmap* SymbolRenderer::DrawLinestyleSymbol(const LinestyleLayout& layout, std::int32_t styleIndex,
                                                        std::size_t item, std::int32_t x, std::int32_t y,
                                                        std::uint16_t rotation) {
    if (!linestyleCache_) {
        linestyleCache_ = std::make_unique<BitmapCache>(500, 1000);
    }
    // The key packs the style index into bits 0 to 15, the group into bits 16 to 31 and the
    // rotation above them, so the same group at another angle is a separate entry.
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint16_t>(styleIndex)) |
                              (static_cast<std::uint64_t>(item & 0xFFFF) << 16) |
                              (static_cast<std::uint64_t>(rotation) << 32);
    std::optional<BitmapBox> remembered;
    const CachedBitmap* entry = linestyleCache_->Find(key, remembered);
    if (entry == nullptr) {
        const float radians = static_cast<float>(rotation * 0.017453292519943295);
        const float sin = rotation == 0 ? 0.0f : std::sin(radians);
        const float cos = rotation == 0 ? 1.0f : std::cos(radians);
        const auto& strokes = layout.symbolGroups[item]->strokes;
        // The image is made around the pivot of the whole style and not of the group, which is why
        // DrawLinestylePeriod works out where that pivot falls.
        entry = RenderAndCache(*linestyleCache_, SymbolBitmapKind::kLinestylePiece, key, remembered,
                               layout.style->PivotX(), layout.style->PivotY(), strokes, sin, cos);
    }
    BlitSymbol(x, y, entry);
    return entry;
}

}  // namespace Tavrik
