// Canvas state without pixels: setters, save and restore, transforms, and what needs a target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/ui/canvas/pixel_canvas.h"
#include "ui/canvas/matrix.h"

namespace Tavrik {
namespace {

// Pins the order of matrix products and the direction of rotation by mapping single points.
TEST(Matrix, ProductAppliesTheRightFactorFirst)
{
    // The point (1, 1) is scaled to (2, 3), then moved to (12, 23). The opposite order would give
    // (22, 63).
    const Matrix scaleThenMove = Matrix::Translation(10, 20) * Matrix::Scaling(2, 3);
    EXPECT_FLOAT_EQ(scaleThenMove.MapX(1, 1), 12);
    EXPECT_FLOAT_EQ(scaleThenMove.MapY(1, 1), 23);
    // Positive angles turn clockwise on the screen: x axis onto y axis.
    const Matrix quarter = Matrix::Rotation(90);
    EXPECT_NEAR(quarter.MapX(1, 0), 0, 1e-6);
    EXPECT_NEAR(quarter.MapY(1, 0), 1, 1e-6);

    // The pivot (10, 10) must stay put, while (20, 10), ten to its right, swings clockwise to ten
    // below it, (10, 20).
    Matrix about;
    Matrix::RotateAbout(about, 90, 10, 10);
    EXPECT_NEAR(about.MapX(10, 10), 10, 1e-5);
    EXPECT_NEAR(about.MapY(10, 10), 10, 1e-5);
    EXPECT_NEAR(about.MapX(20, 10), 10, 1e-5);
    EXPECT_NEAR(about.MapY(20, 10), 20, 1e-5);

    // Equality has to follow floating-point rules, where NaN differs from itself. A bytewise
    // comparison would call this matrix equal to itself.
    Matrix withNan;
    withNan.e = std::nanf("");
    EXPECT_FALSE(withNan == withNan);
}

// With no target, saving, transforming and clipping leave the state as it was, and measuring or
// preparing a brush reports failure by its return value.
TEST(Canvas, WithoutATargetStateStaysPut)
{
    Canvas canvas;
    canvas.Save();
    EXPECT_EQ(canvas.SavedStates(), 0u);
    canvas.Scale(2, 2);
    canvas.Translate(5, 5);
    canvas.Rotate(30);
    canvas.Concat(Matrix::Scaling(3, 3));
    EXPECT_TRUE(canvas.GetState().transform == Matrix::Identity());
    canvas.PushClip(RectF{0, 0, 10, 10});
    EXPECT_EQ(canvas.GetState().clipDepth, 0);
    // Qt needs a GUI application before fonts can be used, so this comes ahead of the text calls.
    testing::EnsureGuiApplication();
    // The failure result is the all-zero rectangle, not an empty one at the requested point (5,
    // 5).
    EXPECT_EQ(canvas.MeasureText(5, 5, u"text"), (RectF{0, 0, 0, 0}));
    EXPECT_EQ(canvas.MeasureTextInRect(5, 5, 50, 50, u"text"), (RectF{0, 0, 0, 0}));
    EXPECT_FALSE(canvas.PrepareStroke());
    EXPECT_FALSE(canvas.PrepareFill());
}

TEST(Canvas, CapAndJoinCodes)
{
    Canvas canvas;
    // Pairs of code passed in and value stored. Codes 1 and 2 are stored one lower, and the others
    // tried here, 0, 3 and 7, all become 2. Caps and joins share the table.
    const std::pair<int, int> caps[] = {{0, 2}, {3, 2}, {7, 2}, {1, 0}, {2, 1}};
    for (auto [code, stored] : caps) {
        canvas.SetLineCap(code);
        EXPECT_EQ(canvas.GetState().lineCap, stored) << code;
        canvas.SetLineJoin(code);
        EXPECT_EQ(canvas.GetState().lineJoin, stored) << code;
    }
}

TEST(Canvas, DefaultFamilyIsConsolas)
{
    // An empty family name stands for Consolas, so the two compare equal in either order.
    EXPECT_TRUE(Canvas::SameFontFamily(u"", u"Consolas"));
    EXPECT_TRUE(Canvas::SameFontFamily(u"Consolas", u""));
    EXPECT_FALSE(Canvas::SameFontFamily(u"DejaVu Sans", u""));
    Canvas canvas;
    canvas.SetFont(u"Consolas", 12, false, false);
    // The default family is stored as an empty string even when it was named outright.
    EXPECT_TRUE(canvas.GetState().fontFamily.empty());
    canvas.SetFont(u"DejaVu Sans", 12, false, false);
    EXPECT_EQ(canvas.GetState().fontFamily, u"DejaVu Sans");
}

// Changes many fields after one Save, then compares the restored state with a default-constructed
// one. That works because the test alters nothing before Save.
TEST(Canvas, SaveRestoreBringsBackEveryField)
{
    testing::PixelCanvas target(10, 10);
    Canvas& canvas = target.canvas;
    canvas.Save();
    canvas.SetStrokeWidth(4);
    canvas.SetLineCap(1);
    canvas.SetStrokeColor(1, 2, 3, 4);
    auto pattern = std::make_shared<Image>();
    ASSERT_TRUE(pattern->Create(2, 2));
    canvas.SetFillImage(pattern, Matrix::Scaling(2, 2));
    canvas.Translate(3, 4);
    canvas.PushClip(RectF{0, 0, 5, 5});
    canvas.PushClip(RectF{1, 1, 5, 5});
    canvas.SetFont(u"DejaVu Sans", 20, true, true);
    canvas.SetTextColor(9, 9, 9, 9);
    canvas.SetTextAlign(1);
    canvas.SetTextEllipsis(true);
    EXPECT_EQ(canvas.GetState().clipDepth, 2);
    // One reference is the local pointer and the other belongs to the canvas. After Restore the
    // count must fall to 1, or the canvas would keep the image alive.
    EXPECT_EQ(pattern.use_count(), 2);

    canvas.Restore();
    const Canvas::State initial;
    const Canvas::State& now = canvas.GetState();
    EXPECT_EQ(now.strokeWidth, initial.strokeWidth);
    EXPECT_EQ(now.lineCap, initial.lineCap);
    EXPECT_EQ(now.strokeColor, initial.strokeColor);
    EXPECT_EQ(now.fillImage, nullptr);
    EXPECT_EQ(pattern.use_count(), 1);
    EXPECT_TRUE(now.brushMatrix == Matrix::Identity());
    EXPECT_TRUE(now.transform == Matrix::Identity());
    // A single Restore removes both clips pushed since the Save.
    EXPECT_EQ(now.clipDepth, 0);
    EXPECT_TRUE(now.fontFamily.empty());
    EXPECT_EQ(now.fontSize, initial.fontSize);
    EXPECT_EQ(now.textColor, initial.textColor);
    EXPECT_EQ(now.hAlign, initial.hAlign);
    EXPECT_EQ(now.ellipsis, 0);
    EXPECT_EQ(canvas.SavedStates(), 0u);
}

// Two saves are left unmatched on purpose: releasing the target must discard them and also reset
// the current state, so the stroke width returns to 1 and not to 3.
TEST(Canvas, ReleasingTheTargetDropsSavedStates)
{
    testing::PixelCanvas target(10, 10);
    Canvas& canvas = target.canvas;
    canvas.SetStrokeWidth(3);
    canvas.Save();
    canvas.Save();
    canvas.ReleaseTarget();
    EXPECT_EQ(canvas.SavedStates(), 0u);
    EXPECT_EQ(canvas.GetTargetKind(), Canvas::kNoTarget);
    EXPECT_EQ(canvas.GetTargetImage(), nullptr);
    EXPECT_EQ(canvas.GetState().strokeWidth, 1.0f);

    Image empty;
    // An image that was never created has no pixels to paint on, so it is refused as a target.
    EXPECT_FALSE(canvas.BeginImage(empty));
    EXPECT_FALSE(canvas.BindDC(nullptr, PixelRect{}));
}

}  // namespace
}  // namespace Tavrik
