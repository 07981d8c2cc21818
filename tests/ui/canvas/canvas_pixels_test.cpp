// Canvas pixel tests: what lands on which pixel for images, clears, strokes, arcs, fills and
// clips.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "tests/ui/canvas/pixel_canvas.h"

namespace Tavrik {
namespace {

using testing::PixelCanvas;

std::shared_ptr<Image> SolidImage(int width, int height, Rgba color)
{
    auto image = std::make_shared<Image>();
    EXPECT_TRUE(image->Create(width, height));
    Canvas canvas;
    EXPECT_TRUE(canvas.BeginImage(*image));
    canvas.BeginDraw();
    canvas.Clear(color.r, color.g, color.b, color.a);
    canvas.EndDraw();
    return image;
}

TEST(CanvasPixels, PremultipliedByteOrder)
{
    PixelCanvas target(4, 4);
    target.canvas.Clear(255, 0, 0, 128);
    target.canvas.EndDraw();
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&target.image));
    const std::uint8_t* p = lock.Data();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 128);
    EXPECT_EQ(p[3], 128);
}

TEST(CanvasPixels, DrawImageCoverage)
{
    const auto red = SolidImage(40, 30, Rgba{255, 0, 0, 255});
    struct Case {
        const char* name;
        RectF dest;
        RectF source;
        PixelRect ink;
    };
    const Case cases[] = {
        {"at its own size", {10, 20, 10, 20}, {}, {10, 20, 50, 50}},
        {"source beyond the image", {10, 20, 0, 0}, {-5, -5, 100, 100}, {10, 20, 50, 50}},
        {"part of the source", {0, 0, 0, 0}, {30, 20, 40, 30}, {0, 0, 10, 10}},
        {"scaled", {10, 10, 90, 70}, {}, {10, 10, 90, 70}},
        {"source left past the width", {0, 0, 0, 0}, {40, 0, 50, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PixelCanvas target(100, 100);
        target.canvas.DrawImage(*red, c.dest, c.source, 1.0f);
        EXPECT_EQ(target.Ink(), c.ink) << c.name;
    }
    PixelCanvas target(100, 100);
    target.canvas.DrawImageAt(*red, 10, 20, 0.5f);
    EXPECT_EQ(target.Ink(), (PixelRect{10, 20, 50, 50}));
    EXPECT_NEAR(target.AlphaAt(30, 30), 128, 1);
}

TEST(CanvasPixels, ClearKeepsToTheClip)
{
    PixelCanvas target(50, 50);
    target.canvas.Save();
    target.canvas.Translate(5, 5);  // the clip is in user space; Clear itself ignores the transform
    target.canvas.PushClip(RectF{5, 5, 15, 25});
    target.canvas.Clear(0, 0, 255, 255);
    EXPECT_EQ(target.Ink(), (PixelRect{10, 10, 20, 30}));
    target.canvas.Restore();
    target.canvas.Clear(0, 255, 0, 255);
    EXPECT_EQ(target.At(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(target.At(15, 15), (Rgba{0, 255, 0, 255}));
}

TEST(CanvasPixels, NestedClipsUnderSaveAndRestore)
{
    PixelCanvas target(100, 100);
    Canvas& canvas = target.canvas;
    canvas.SetFillColor(255, 0, 0, 255);
    canvas.Save();
    canvas.PushClip(RectF{10, 10, 60, 60});
    canvas.PushClip(RectF{40, 40, 90, 90});
    EXPECT_EQ(canvas.GetState().clipDepth, 2);
    canvas.DrawRect(0, 0, 100, 100, Canvas::kFill);
    EXPECT_EQ(target.Ink(), (PixelRect{40, 40, 60, 60}));
    canvas.Restore();
    EXPECT_EQ(canvas.GetState().clipDepth, 0);
    canvas.DrawRect(0, 0, 100, 100, Canvas::kFill);
    EXPECT_EQ(target.Ink(), (PixelRect{0, 0, 100, 100}));
}

TEST(CanvasPixels, LineCaps)
{
    // A 10-pixel line from (20, 50.5) to (80, 50.5); sample beside its start.
    struct Case {
        int code;
        bool beyondEnd;  // pixel (16, 50): inside the cap's reach
        bool corner;     // pixel (15, 45): only a square cap covers it
    };
    const Case cases[] = {{1, false, false}, {2, true, true}, {3, true, false}};
    for (const Case& c : cases) {
        PixelCanvas target(100, 100);
        target.canvas.SetStrokeWidth(10);
        target.canvas.SetLineCap(c.code);
        target.canvas.DrawLine(20, 50.5f, 80, 50.5f);
        EXPECT_EQ(target.Inked(16, 50), c.beyondEnd) << c.code;
        EXPECT_EQ(target.Inked(15, 46), c.corner) << c.code;
        EXPECT_TRUE(target.Inked(50, 46)) << c.code;
    }
}

TEST(CanvasPixels, LinesWithoutLengthShowTheirCaps)
{
    // Round caps leave a dot as wide as the pen, square caps a square, flat caps nothing.
    struct Case {
        int code;
        PixelRect ink;
    };
    const Case cases[] = {{3, {8, 8, 12, 12}}, {2, {8, 8, 12, 12}}, {1, {}}};
    for (const Case& c : cases) {
        PixelCanvas path(20, 20);
        path.canvas.SetStrokeWidth(4);
        path.canvas.SetLineCap(c.code);
        path.canvas.MoveTo(10, 10);
        path.canvas.LineTo(10, 10);
        path.canvas.MoveTo(15, 5);  // a lone move draws nothing
        path.canvas.DrawPath(Canvas::kStroke);
        EXPECT_EQ(path.Ink(), c.ink) << c.code;
        EXPECT_EQ(path.Inked(10, 9), c.code != 1) << c.code;
        EXPECT_EQ(path.Inked(8, 8), c.code == 2) << c.code;

        PixelCanvas line(20, 20);
        line.canvas.SetStrokeWidth(4);
        line.canvas.SetLineCap(c.code);
        line.canvas.DrawLine(10, 10, 10, 10);
        EXPECT_EQ(line.Ink(), c.ink) << c.code;
    }
}

TEST(CanvasPixels, LineJoins)
{
    // A right angle at (50, 50): across, then down; the outer corner is at (55, 45).
    struct Case {
        int code;
        bool corner;  // pixel (54, 45): only a miter reaches it
        bool round;   // pixel (52, 46): round and miter cover it, bevel does not
    };
    const Case cases[] = {{1, true, true}, {2, false, false}, {3, false, true}};
    for (const Case& c : cases) {
        PixelCanvas target(100, 100);
        Canvas& canvas = target.canvas;
        canvas.SetStrokeWidth(10);
        canvas.SetLineCap(1);
        canvas.SetLineJoin(c.code);
        canvas.MoveTo(20, 50);
        canvas.LineTo(50, 50);
        canvas.LineTo(50, 80);
        canvas.DrawPath(Canvas::kStroke);
        EXPECT_EQ(target.Inked(54, 45), c.corner) << c.code;
        EXPECT_EQ(target.Inked(52, 46), c.round) << c.code;
    }
}

TEST(CanvasPixels, MiterLimitCountsHalfWidths)
{
    // Two arms meeting at 29 degrees: the miter's tip lies 4 half-widths (20 pixels at width 10)
    // beyond the vertex. A limit of 3 half-widths cuts it 15 pixels out.
    const double half = 29.0 / 2 * std::numbers::pi / 180;
    const float vx = 30;
    const float vy = 50.5f;
    struct Case {
        float limit;
        bool within;  // pixel 12 beyond the vertex
        bool beyond;  // pixel 16 beyond
    };
    const Case cases[] = {{10, true, true}, {3, true, false}};
    for (const Case& c : cases) {
        PixelCanvas target(100, 100);
        Canvas& canvas = target.canvas;
        canvas.SetStrokeWidth(10);
        canvas.SetLineJoin(1);
        canvas.SetMiterLimit(c.limit);
        canvas.MoveTo(vx - 25 * static_cast<float>(std::cos(half)), vy - 25 * static_cast<float>(std::sin(half)));
        canvas.LineTo(vx, vy);
        canvas.LineTo(vx - 25 * static_cast<float>(std::cos(half)), vy + 25 * static_cast<float>(std::sin(half)));
        canvas.DrawPath(Canvas::kStroke);
        EXPECT_EQ(target.Inked(static_cast<int>(vx) + 12, 50), c.within) << c.limit;
        EXPECT_EQ(target.Inked(static_cast<int>(vx) + 16, 50), c.beyond) << c.limit;
    }
}

TEST(CanvasPixels, StrokeAfterAChangedFillLeavesTheInsideEmpty)
{
    PixelCanvas target(40, 40);
    Canvas& canvas = target.canvas;
    canvas.SetFillColor(255, 0, 0, 255);
    canvas.DrawRect(0, 0, 10, 10, Canvas::kFill);
    canvas.SetFillColor(0, 255, 0, 255);  // drops the brush the painter still holds
    canvas.DrawRect(15, 15, 35, 35, Canvas::kStroke);
    EXPECT_TRUE(target.Blank(25, 25));
    canvas.DrawRect(15, 15, 35, 35, Canvas::kFillAndStroke);
    EXPECT_EQ(target.At(25, 25), (Rgba{0, 255, 0, 255}));
}

// An area and its hole, filled and bordered 2 pixels wide in one colour.
void AddSquareWithHole(Canvas& canvas)
{
    const float rings[2][4][2] = {{{10, 10}, {50, 10}, {50, 50}, {10, 50}}, {{25, 25}, {35, 25}, {35, 35}, {25, 35}}};
    for (const auto& ring : rings) {
        canvas.MoveTo(ring[0][0], ring[0][1]);
        for (int i = 1; i < 4; ++i) canvas.LineTo(ring[i][0], ring[i][1]);
        canvas.ClosePath();
    }
}

// Pixels whose alpha differs by more than `tolerance` between two canvases of one size.
int AlphaDifferences(PixelCanvas& a, PixelCanvas& b, int size, int tolerance)
{
    int count = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            count += std::abs(a.AlphaAt(x, y) - b.AlphaAt(x, y)) > tolerance ? 1 : 0;
        }
    }
    return count;
}

TEST(CanvasPixels, FillWithBorderMatchesFillAndStroke)
{
    struct Case {
        const char* name;
        std::uint8_t alpha;
        int tolerance;  // alpha difference allowed against mode 2
        int allowed;    // pixels allowed beyond it: the square caps against the joins at corners
    };
    const Case cases[] = {{"opaque: square-capped segments", 255, 64, 8}, {"translucent: stroked as mode 2", 128, 0, 0}};
    for (const Case& c : cases) {
        PixelCanvas border(60, 60);
        PixelCanvas stroked(60, 60);
        for (PixelCanvas* target : {&border, &stroked}) {
            target->canvas.SetStrokeWidth(2);
            target->canvas.SetLineCap(0);
            target->canvas.SetLineJoin(1);
            target->canvas.SetStrokeColor(0, 0, 200, c.alpha);
            target->canvas.SetFillColor(0, 0, 200, c.alpha);
            AddSquareWithHole(target->canvas);
        }
        border.canvas.FillPathWithBorder();
        stroked.canvas.DrawPath(Canvas::kFillAndStroke);
        EXPECT_EQ(border.Ink(), (PixelRect{9, 9, 51, 51})) << c.name;
        EXPECT_TRUE(border.Blank(30, 30)) << c.name << ": the hole stays empty";
        EXPECT_FALSE(border.Blank(25, 30)) << c.name << ": the hole's edge is bordered";
        EXPECT_LE(AlphaDifferences(border, stroked, 60, c.tolerance), c.allowed) << c.name;
        EXPECT_FALSE(border.canvas.HasPath()) << c.name;
        // The square caps were the border's own: a later line keeps its flat ends.
        border.canvas.DrawLine(5, 56, 20, 56);
        EXPECT_TRUE(border.Blank(3, 56)) << c.name;
    }
}

TEST(CanvasPixels, ZeroWidthStrokesNothing)
{
    PixelCanvas target(20, 20);
    target.canvas.SetStrokeWidth(0);
    target.canvas.DrawLine(0, 10, 20, 10);
    target.canvas.DrawRect(2, 2, 18, 18, Canvas::kStroke);
    EXPECT_EQ(target.Ink(), (PixelRect{}));
    // A fill-and-stroke still fills.
    target.canvas.DrawRect(2, 2, 18, 18, Canvas::kFillAndStroke);
    EXPECT_EQ(target.Ink(), (PixelRect{2, 2, 18, 18}));
}

TEST(CanvasPixels, EndPointArcs)
{
    // From (30, 50) to (70, 50). With radius 25 the two centres lie 15 above and below the chord.
    struct Case {
        const char* name;
        float radius;
        bool large;
        bool counterClockwise;
        int extremeY;  // the row of the arc's top or bottom at x = 50
        int left;      // the ink's left column: a large arc bulges past the chord's ends
    };
    const Case cases[] = {
        {"small clockwise", 25, false, false, 40, 29},
        {"large clockwise", 25, true, false, 10, 24},
        {"small counter-clockwise", 25, false, true, 60, 29},
        {"large counter-clockwise", 25, true, true, 90, 24},
        {"radius too small: a half circle", 5, false, false, 30, 29},
        {"radius too small, counter-clockwise", 5, true, true, 70, 29},
    };
    for (const Case& c : cases) {
        PixelCanvas target(100, 100);
        Canvas& canvas = target.canvas;
        canvas.SetStrokeWidth(2);
        canvas.MoveTo(30, 50);
        canvas.ArcTo(70, 50, c.radius, c.radius, c.large, c.counterClockwise);
        canvas.DrawPath(Canvas::kStroke);
        const PixelRect ink = target.Ink();
        const int extreme = c.extremeY < 50 ? ink.top + 1 : ink.bottom - 1;
        EXPECT_NEAR(extreme, c.extremeY, 1) << c.name;
        EXPECT_TRUE(target.Inked(50, c.extremeY < 50 ? c.extremeY : c.extremeY - 1)) << c.name;
        EXPECT_NEAR(ink.left, c.left, 1) << c.name;
        EXPECT_NEAR(ink.right, 100 - c.left, 1) << c.name;
    }
    PixelCanvas target(100, 100);
    target.canvas.SetStrokeWidth(2);
    target.canvas.MoveTo(30, 50);
    target.canvas.ArcTo(30, 50, 20, 20, true, false);
    target.canvas.DrawPath(Canvas::kStroke);
    EXPECT_EQ(target.Ink(), (PixelRect{}));
}

TEST(CanvasPixels, BitmapBrushFillWithTransform)
{
    // A 2 × 2 pattern (red, green / blue, white) scaled 10 times and moved 20 right.
    auto pattern = std::make_shared<Image>();
    ASSERT_TRUE(pattern->Create(2, 2));
    {
        ImageLock lock;
        ASSERT_TRUE(lock.Lock(pattern.get()));
        const std::uint8_t bgra[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
        for (int i = 0; i < 4; ++i) {
            std::copy_n(bgra[i], 4, lock.Data() + (i / 2) * lock.Stride() + (i % 2) * 4);
        }
    }
    PixelCanvas target(80, 40);
    Canvas& canvas = target.canvas;
    canvas.SetFillImage(pattern, Matrix::Translation(20, 0) * Matrix::Scaling(10, 10));
    canvas.DrawRect(0, 0, 80, 40, Canvas::kFill);
    struct Probe {
        int x, y;
        Rgba color;
    };
    const Probe probes[] = {
        {24, 4, {255, 0, 0, 255}},   {34, 4, {0, 255, 0, 255}},   {24, 14, {0, 0, 255, 255}},
        {34, 14, {255, 255, 255, 255}}, {4, 4, {255, 0, 0, 255}}, {64, 24, {255, 0, 0, 255}},
    };
    for (const Probe& p : probes) {
        const Rgba got = target.At(p.x, p.y);
        EXPECT_NEAR(got.r, p.color.r, 40) << p.x << "," << p.y;
        EXPECT_NEAR(got.g, p.color.g, 40) << p.x << "," << p.y;
        EXPECT_NEAR(got.b, p.color.b, 40) << p.x << "," << p.y;
    }
    // A solid fill colour ends the bitmap fill.
    canvas.SetFillColor(0, 0, 0, 255);
    EXPECT_EQ(canvas.GetState().fillImage, nullptr);
    canvas.DrawRect(0, 0, 10, 10, Canvas::kFill);
    EXPECT_EQ(target.At(4, 4), (Rgba{0, 0, 0, 255}));
}

TEST(CanvasPixels, TransformsMovePathsAndShapes)
{
    PixelCanvas target(100, 100);
    Canvas& canvas = target.canvas;
    canvas.Translate(50, 50);
    canvas.Rotate(90);
    canvas.SetFillColor(255, 0, 0, 255);
    // A 20 × 4 bar to the right of the origin turns to point down.
    canvas.DrawRect(0, -2, 20, 2, Canvas::kFill);
    EXPECT_EQ(target.Ink(), (PixelRect{48, 50, 52, 70}));
}

TEST(CanvasPixels, WidePolylineSegmentsMatchThePolyline)
{
    const PointF points[] = {{10, 10}, {60, 20}, {30, 70}, {90, 90}};
    PixelCanvas segments(100, 100);
    segments.canvas.SetStrokeWidth(3);
    segments.canvas.DrawPolyline(points, 4);
    PixelCanvas path(100, 100);
    path.canvas.SetStrokeWidth(3);
    path.canvas.MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < 4; ++i) {
        path.canvas.LineTo(points[i].x, points[i].y);
    }
    path.canvas.DrawPath(Canvas::kStroke);
    EXPECT_EQ(segments.Ink(), path.Ink());
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            differing += std::abs(segments.AlphaAt(x, y) - path.AlphaAt(x, y)) > 64;
        }
    }
    // Only antialiased edge pixels at the joins, where two segments overlap, may differ.
    EXPECT_LE(differing, 12);
}

}  // namespace
}  // namespace Tavrik
