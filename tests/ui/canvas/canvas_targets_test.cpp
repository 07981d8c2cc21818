// Canvas targets other than images, a target that cannot be painted on, and drawing from other
// threads with their own graphics context.
#include <gtest/gtest.h>

#include <QImage>

#include <thread>

#include "tests/ui/canvas/pixel_canvas.h"
#include "ui/canvas/graphics_context.h"

namespace Tavrik {
namespace {

TEST(CanvasTargets, DeviceContextIsBoundPerPaint)
{
    QImage window(30, 20, QImage::Format_ARGB32_Premultiplied);
    window.fill(0);
    Canvas canvas;
    EXPECT_FALSE(canvas.BindDC(&window, PixelRect{0, 0, 30, 20}));  // not a device-context canvas yet
    ASSERT_TRUE(canvas.CreateDCTarget());
    EXPECT_EQ(canvas.GetTargetKind(), Canvas::kDCTarget);
    ASSERT_TRUE(canvas.BindDC(&window, PixelRect{0, 0, 30, 20}));
    canvas.BeginDraw();
    canvas.Clear(0, 0, 255, 255);
    canvas.EndDraw();
    EXPECT_EQ(window.pixel(29, 19), 0xFF0000FFu);
    // Between paints the canvas keeps its kind but has no device: drawing does nothing.
    canvas.Clear(255, 0, 0, 255);
    EXPECT_EQ(window.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.GetTargetKind(), Canvas::kDCTarget);
}

TEST(CanvasTargets, ATargetThatRefusesPaintingIsReleasedAtEndDraw)
{
    QImage nothing;  // a null image: the painter cannot begin on it
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginWindow(&nothing, 10, 10));
    canvas.SetStrokeWidth(5);
    canvas.Save();
    canvas.BeginDraw();
    canvas.DrawLine(0, 0, 10, 10);
    canvas.EndDraw();
    EXPECT_EQ(canvas.GetTargetKind(), Canvas::kNoTarget);
    EXPECT_EQ(canvas.GetState().strokeWidth, 1.0f);
    EXPECT_EQ(canvas.SavedStates(), 0u);
}

TEST(GraphicsContext, EachThreadHasItsOwnAndDrawsText)
{
    testing::EnsureGuiApplication();
    const GraphicsFactories* mine = &GetGraphicsFactories();
    EXPECT_EQ(mine, &GetGraphicsFactories());
    EXPECT_TRUE(GetGraphicsFactories().DWrite());

    float width = 0;
    const GraphicsFactories* theirs = nullptr;
    PixelRect ink;
    std::thread worker([&] {
        theirs = &GetGraphicsFactories();
        testing::PixelCanvas target(120, 30);
        target.canvas.SetFont(u"", 14, false, false);
        width = target.canvas.MeasureText(0, 0, u"Render 海图").Width();
        target.canvas.DrawText(2, 2, u"Render 海图");
        ink = target.Ink();
    });
    worker.join();
    EXPECT_NE(theirs, mine);
    EXPECT_GT(width, 40);
    EXPECT_GT(ink.right - ink.left, 40);

    testing::PixelCanvas here(120, 30);
    here.canvas.SetFont(u"", 14, false, false);
    EXPECT_FLOAT_EQ(here.canvas.MeasureText(0, 0, u"Render 海图").Width(), width);
}

}  // namespace
}  // namespace Tavrik
