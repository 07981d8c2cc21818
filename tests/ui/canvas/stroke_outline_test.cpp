// Wide strokes drawn as filled outlines against the toolkit's own stroker drawing the same path:
// the same pixels are inked and the same left blank, and an edge pixel differs by no more than
// antialiasing's rounding of a slightly different outline.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Draws a table of stroke cases twice, once through Canvas into an Image and once through QPainter
// into a QImage, and compares the alpha of the two results. A Case carries the geometry and pen
// settings to both drawing functions, which each flatten their picture with Alphas into a
// row-by-row vector, so equal indices mean the same pixel. Both start from a transparent 200 × 200
// surface and stroke in black, which leaves alpha as the measure of coverage. The test then counts
// strong and moderate differences per case and judges each count separately.
constexpr int kSize = 200;

// Needs at least one point, since both drawing functions read points[0] unconditionally. An open
// figure may still end where it began; close is what turns the ends into a join.
struct Figure {
    std::vector<std::pair<float, float>> points;
    bool close = false;
};

// The cases are written as positional initialisers, so the field order matters: {zigzag}, 6, 3, 2
// means width 6, cap 3, join 2, with alpha and scale left at their defaults.
struct Case {
    std::string what;
    std::vector<Figure> figures;
    float width = 6;
    std::int32_t cap = 3;   // the canvas's codes: 1 flat, 3 round
    std::int32_t join = 3;  // 2 bevel, 3 round
    std::uint8_t alpha = 255;
    float scale = 1;
};

// The alpha of every pixel, row by row.
std::vector<int> Alphas(const QImage& image)
{
    std::vector<int> alphas;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) alphas.push_back(qAlpha(image.pixel(x, y)));
    return alphas;
}

std::vector<int> DrawnByCanvas(const Case& c)
{
    testing::EnsureGuiApplication();
    Image image;
    EXPECT_TRUE(image.Create(kSize, kSize));
    Canvas canvas;
    EXPECT_TRUE(canvas.BeginImage(image));
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 0);
    if (c.scale != 1) canvas.Concat(Matrix::Scaling(c.scale, c.scale));
    canvas.SetStrokeWidth(c.width);
    canvas.SetLineCap(c.cap);
    canvas.SetLineJoin(c.join);
    canvas.SetStrokeColor(0, 0, 0, c.alpha);
    for (const Figure& figure : c.figures) {
        canvas.MoveTo(figure.points[0].first, figure.points[0].second);
        for (std::size_t i = 1; i < figure.points.size(); ++i) canvas.LineTo(figure.points[i].first, figure.points[i].second);
        if (figure.close) canvas.ClosePath();
    }
    // All figures are gathered in one path and stroked once, so a translucent crossing should keep
    // a single coat. Two coats of alpha 128 would build up to about 192.
    canvas.DrawPath(Canvas::kStroke);
    canvas.EndDraw();
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&image));
    // This QImage wraps the locked memory without copying it, so the alphas must be read while
    // lock is still in scope.
    QImage pixels(lock.Data(), kSize, kSize, static_cast<qsizetype>(lock.Stride()), QImage::Format_ARGB32_Premultiplied);
    return Alphas(pixels);
}

std::vector<int> DrawnByToolkit(const Case& c)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A QImage of a given size starts with uninitialised pixels, which would otherwise count as
    // ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(c.scale, c.scale);
    QPen pen(QColor(0, 0, 0, c.alpha));
    pen.setWidthF(c.width);
    // Codes other than 1 here, and other than 2 for the join below, fall back to round.
    pen.setCapStyle(c.cap == 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(c.join == 2 ? Qt::BevelJoin : Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    for (const Figure& figure : c.figures) {
        path.moveTo(figure.points[0].first, figure.points[0].second);
        for (std::size_t i = 1; i < figure.points.size(); ++i) path.lineTo(figure.points[i].first, figure.points[i].second);
        if (figure.close) path.closeSubpath();
    }
    painter.drawPath(path);
    painter.end();
    return Alphas(image);
}

TEST(StrokeOutline, WideStrokesInkWhatTheToolkitsStrokerInks)
{
    const Figure zigzag{{{20, 180}, {40, 20}, {60, 170}, {70, 30}, {120, 160}, {125, 40}, {180, 120}, {40, 110}}};
    const Figure square{{{40, 40}, {160, 40}, {160, 160}, {40, 160}}, true};
    const std::vector<Case> cases = {
        {"zigzag, round caps and joins", {zigzag}},
        {"zigzag, flat caps", {zigzag}, 6, 1},
        {"zigzag, bevel joins", {zigzag}, 6, 3, 2},
        {"zigzag, 2 px", {zigzag}, 2},
        {"zigzag, 1.5 px, flat caps", {zigzag}, 1.5f, 1},
        {"zigzag, 24 px", {zigzag}, 24},
        {"a line that turns back on itself", {{{{20, 100}, {170, 100}, {40, 100}, {40, 60}}}}, 10},
        {"a closed square: no caps, an empty inside", {square}, 12},
        {"a triangle ending at its start without closing", {{{{30, 170}, {100, 30}, {170, 170}, {30, 170}}}}, 8},
        {"segments shorter than the width", {{{{100, 100}, {103, 101}, {104, 104}, {101, 106}, {97, 104}, {96, 99},
                                               {101, 95}, {108, 97}, {110, 104}}}},
         10},
        {"repeated and collinear points", {{{{20, 20}, {20, 20}, {60, 60}, {100, 100}, {100, 100}, {180, 20}}}}, 5},
        {"two figures, apart", {{{{20, 20}, {80, 40}, {20, 60}}}, {{{120, 140}, {180, 150}, {130, 190}}}}, 6},
        {"a translucent figure crossing itself", {{{{20, 20}, {180, 180}, {180, 20}, {20, 180}}}}, 10, 3, 3, 128},
        {"a translucent closed square", {square}, 12, 3, 3, 100},
        {"drawn scaled three times", {{{{10, 10}, {50, 20}, {20, 50}, {60, 60}}}}, 2, 3, 3, 255, 3},
    };
    for (const Case& c : cases) {
        const std::vector<int> ours = DrawnByCanvas(c);
        const std::vector<int> theirs = DrawnByToolkit(c);
        // Stops the test on a mismatch, because the loop below indexes theirs by the size of ours.
        ASSERT_EQ(ours.size(), theirs.size());
        std::size_t disagreeing = 0;
        std::size_t apart = 0;
        std::size_t inked = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const int difference = std::abs(ours[i] - theirs[i]);
            // More than half the colour: a pixel one stroker covers and the other misses.
            disagreeing += difference > c.alpha / 2 ? 1 : 0;
            // Both limits follow the case's alpha: at 255 a difference must exceed 127 to disagree
            // and 63 to be apart; at 100 the limits are 50 and 25.
            apart += difference > c.alpha / 4 ? 1 : 0;
            inked += theirs[i] > 0 ? 1 : 0;
        }
        // Two blank images would agree perfectly, so the reference must hold some ink first. This
        // count also sets the allowance below: 1,000 inked pixels permit 20 apart.
        EXPECT_GT(inked, 100u) << c.what;
        EXPECT_EQ(disagreeing, 0u) << c.what;
        // Edge pixels over a quarter of the colour apart: a few, where the two outlines' arcs are
        // flattened differently.
        EXPECT_LE(apart, inked / 50) << c.what;
    }
}

}  // namespace
}  // namespace Tavrik
