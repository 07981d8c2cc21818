// Drawing strokes on a canvas: the point transform, pens and brushes, the path commands, symbol
// calls with their guard against cycles, and damaged paths.
#include "portrayal/symbols/symbol_drawing.h"

#include <gtest/gtest.h>

#include "tests/portrayal/symbol_fixture.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using testing::List;
using testing::MakePath;
using testing::Pen;

TEST(SymbolTransform, TurnsCounterClockwiseAndScales)
{
    struct Case {
        const char* name;
        SymbolPlacement placement;
        float x, y;
        PointF expected;
    };
    const Case cases[] = {
        {"sin 1, cos 0: 1 mm right becomes 5 px above", {0, 0, 0, 0, 1, 0.2f, 1, 0}, 100, 0, {0, -5}},
        {"no rotation", {0, 0, 10, 20, 1, 0.2f, 0, 1}, 100, 40, {15, 22}},
        {"pivot goes to the origin", {50, 50, 10, 20, 1, 0.2f, 0, 1}, 50, 50, {10, 20}},
        {"scale 2 on 0.1 mm pixels", {0, 0, 0, 0, 2, 0.1f, 0, 1}, 100, -100, {20, -20}},
        {"sin 1, cos 0: 1 mm down becomes 5 px right", {0, 0, 0, 0, 1, 0.2f, 1, 0}, 0, 100, {5, 0}},
        {"half turn", {0, 0, 0, 0, 1, 0.2f, 0, -1}, 100, 100, {-5, -5}},
    };
    for (const Case& c : cases) {
        const PointF p = TransformSymbolPoint(c.placement, c.x, c.y);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5) << c.name;
    }
    const std::int16_t coords[] = {100, 0, 0, 100};
    PointF points[2];
    TransformSymbolPoints({0, 0, 0, 0, 1, 0.2f, 1, 0}, coords, points);
    EXPECT_NEAR(points[0].y, -5, 1e-5);
    EXPECT_NEAR(points[1].x, 5, 1e-5);
}

class SymbolDrawing : public testing::SymbolFixture {
protected:
    void SetUp() override
    {
        SymbolFixture::SetUp();
        ASSERT_TRUE(image.Create(100, 100));
        ASSERT_TRUE(canvas.BeginImage(image));
        canvas.BeginDraw();
        canvas.Clear(0, 0, 0, 0);
    }

    // Draws with the pivot (0, 0) at (50, 50), turned by sin and cos, and returns the ink's box.
    PixelRect Draw(const StrokeList& strokes, float sin = 0, float cos = 1)
    {
        DrawSymbol(&library, SymbolPlacement{0, 0, 50, 50, 1, 0.2f, sin, cos}, &canvas, strokes,
                   renderer.CurrentPalette());
        canvas.EndDraw();
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&image));
        PixelRect ink;
        lock.FindContentBounds(Rgba{0, 0, 0, 0}, ink);
        canvas.BeginDraw();
        return ink;
    }

    Image image;
    Canvas canvas;
};

TEST_F(SymbolDrawing, LineOneMillimetreRightTurnsUpwards)
{
    const StrokeList line = List(MakePath("ML\x01", {0, 0, 100, 0}, Pen("CHRED", 2)));
    const PixelRect flat = Draw(line);
    EXPECT_EQ(flat.left, 50);
    EXPECT_EQ(flat.right, 55);
    EXPECT_EQ(flat.bottom - flat.top, 2);
    canvas.Clear(0, 0, 0, 0);
    const PixelRect turned = Draw(line, 1, 0);
    EXPECT_EQ(turned.top, 45);
    EXPECT_EQ(turned.bottom, 50);
    EXPECT_EQ(turned.right - turned.left, 2);
    EXPECT_EQ(canvas.GetState().strokeColor, (Rgba{255, 0, 0, 255}));
}

TEST_F(SymbolDrawing, PenWidthsAndColours)
{
    struct Case {
        SkPath::Pen pen;
        float width;
        Rgba color;
    };
    SkPath::Pen translucent = Pen("CHGRN", 1);
    translucent.alpha = 100;
    const Case cases[] = {
        {Pen("CHRED", 0), 0.5f, {255, 0, 0, 255}},
        {Pen("CHRED", 2), 2.0f, {255, 0, 0, 255}},
        {translucent, 0.5f * 2, {0, 255, 0, 100}},
        {Pen("NOSUCH", 1), 1.0f, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Draw(List(MakePath("ML\x01", {0, 0, 100, 0}, c.pen)));
        EXPECT_FLOAT_EQ(canvas.GetState().strokeWidth, c.width) << c.pen.color;
        EXPECT_EQ(canvas.GetState().strokeColor, c.color) << c.pen.color;
    }
}

TEST_F(SymbolDrawing, MiterJoinsTakeTheSymbolLimit)
{
    const std::pair<std::uint8_t, float> cases[] = {{1, 10.0f}, {0, 4.0f}, {2, 4.0f}};
    for (auto [join, limit] : cases) {
        canvas.SetMiterLimit(4);
        Draw(List(MakePath("ML\x01", {0, 0, 100, 0}, Pen("CHRED", 1, join))));
        EXPECT_EQ(canvas.GetState().miterLimit, limit) << int(join);
    }
}

TEST_F(SymbolDrawing, SegmentsBeforeTheFirstMoveDrawNothing)
{
    // The early L still takes its coordinates.
    EXPECT_EQ(Draw(List(MakePath("L\x01ZML\x01", {0, 0, 0, 40, 100, 40}, Pen("CHRED", 2)))),
              (PixelRect{50, 51, 55, 53}));
    canvas.Clear(0, 0, 0, 0);
    EXPECT_EQ(Draw(List(MakePath("L\x01Z", {0, 0, 100, 0}, Pen("CHRED", 2)))), (PixelRect{}));
    EXPECT_FALSE(canvas.HasPath());
}

TEST_F(SymbolDrawing, EllipsesStayUprightUnderRotation)
{
    // 20 × 10 pixels around a centre 1 mm right of and 0.5 mm below the pivot.
    const StrokeList ellipse = List(MakePath("E", {-100, -50, 300, 150}, std::nullopt, SkPath::Brush{"CHGRN"}));
    const PixelRect flat = Draw(ellipse);
    EXPECT_EQ(flat, (PixelRect{45, 47, 65, 58}));
    canvas.Clear(0, 0, 0, 0);
    const PixelRect turned = Draw(ellipse, 1, 0);
    // The centre turns to 5 px above and 2.5 px right of the pivot; the axes do not turn.
    EXPECT_EQ(turned, (PixelRect{42, 40, 63, 50}));
    canvas.Clear(0, 0, 0, 0);
    // Reversed corners: half-pixel radii around the centre.
    const PixelRect reversed = Draw(List(MakePath("E", {100, 100, -100, -100}, std::nullopt, SkPath::Brush{"CHGRN"})));
    EXPECT_LE(reversed.right - reversed.left, 2);
    EXPECT_LE(reversed.bottom - reversed.top, 2);
}

TEST_F(SymbolDrawing, CallsDrawTheCalledSymbolTurnedAtTheTurnedPoint)
{
    // A 1 mm bar to the right of its pivot (10, 10), called 2 mm right of the caller's pivot.
    AddPointSymbol("BAR", 10, 10, List(MakePath("ML\x01", {10, 10, 110, 10}, Pen("CHRED", 2))));
    const StrokeList call = List(std::make_unique<SkSC>(200, 0, "BAR"));
    EXPECT_EQ(Draw(call), (PixelRect{60, 49, 65, 51}));
    canvas.Clear(0, 0, 0, 0);
    EXPECT_EQ(Draw(call, 1, 0), (PixelRect{49, 35, 51, 40}));
    canvas.Clear(0, 0, 0, 0);
    EXPECT_EQ(Draw(List(std::make_unique<SkSC>(0, 0, "MISSING"))), (PixelRect{}));
}

TEST_F(SymbolDrawing, CyclicCallsEnd)
{
    AddPointSymbol("LOOPA", 0, 0,
                   List(MakePath("ML\x01", {0, 0, 20, 0}, Pen("CHRED", 1)), std::make_unique<SkSC>(20, 0, "LOOPB")));
    AddPointSymbol("LOOPB", 0, 0, List(std::make_unique<SkSC>(0, 20, "LOOPA")));
    const PixelRect ink = Draw(List(std::make_unique<SkSC>(0, 0, "LOOPA")));
    // Each round trip moves 1 pixel right and down; the depth guard stops it after a few.
    EXPECT_GT(ink.right - ink.left, 4);
    EXPECT_LT(ink.right - ink.left, 40);
}

TEST_F(SymbolDrawing, ADamagedPathDrawsNothing)
{
    // L asks for 5 points and has 1: the stroke is dropped, the next one still draws.
    const PixelRect ink = Draw(List(MakePath("ML\x05", {0, 0, 100, 0}, Pen("CHRED", 2)),
                                    MakePath("ML\x01", {0, 100, 100, 100}, Pen("CHGRN", 2))));
    EXPECT_EQ(ink, (PixelRect{50, 54, 55, 56}));
    EXPECT_FALSE(canvas.HasPath());
}

TEST_F(SymbolDrawing, NoPaletteOrCanvasDrawsNothing)
{
    const StrokeList line = List(MakePath("ML\x01", {0, 0, 100, 0}, Pen("CHRED", 2)));
    DrawSymbol(&library, SymbolPlacement{}, &canvas, line, nullptr);
    DrawSymbol(&library, SymbolPlacement{}, nullptr, line, renderer.CurrentPalette());
    EXPECT_EQ(Draw(StrokeList{}), (PixelRect{}));
}

}  // namespace
}  // namespace Tavrik
