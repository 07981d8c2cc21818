// The view transform: mappings, zoom limits and snapping, keeping the world in view, display
// scales, and the metre-to-fixed conversions.
#include "core/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mercator_projection.h"

namespace {

constexpr double kHalf = ViewTransform::kWorldHalfSize;

TEST(ViewTransformTest, DefaultsShowTheWholeWorldInA512View)
{
    // Resolution is in pixels per metre: 512 pixels over a world about 40,075,017 m wide give
    // 1.2776e-05. World y grows upwards and screen y downwards, so the corner (-kHalf, kHalf)
    // lands on pixel (0, 0).
    ViewTransform view;
    EXPECT_DOUBLE_EQ(view.resolution, 1.2776039596366555e-05);
    EXPECT_EQ(view.WorldWidthPixels(), 512u);
    const Tavrik::IntPoint corner = view.WorldToScreen(-kHalf, kHalf);
    EXPECT_EQ(corner, (Tavrik::IntPoint{0, 0}));
    // Starting at 1 proves that the call writes the zeros expected below.
    double x = 1;
    double y = 1;
    view.ScreenToWorld(256, 256, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const WorldRect all = view.ScreenRectToWorld({-100, -100, 1000, 1000}, false);
    EXPECT_EQ(all.minX, -kHalf);  // clamped to the world
    EXPECT_EQ(all.maxY, kHalf);
}

TEST(ViewTransformTest, ZoomIgnoresBadFactorsAndResolutionsOutsideTheLimits)
{
    ViewTransform view;
    const ViewTransform before = view;
    // 1e-3 is a valid factor in itself, but it would shrink the 512 pixel world to half a pixel.
    for (double factor : {0.0, -2.0, 1e-3, std::nan("")}) {
        view.Zoom(factor);
        EXPECT_TRUE(view.SameAs(before)) << factor;
    }
    view.resolution = 50;
    // A zoom past the limit is dropped whole, so the resolution stays at 50 and does not stop at
    // the limit.
    view.Zoom(3);  // 150 pixels per metre
    EXPECT_EQ(view.resolution, 50);
}

TEST(ViewTransformTest, SnappedZoomsKeepTheWorldWidthWhole)
{
    ViewTransform view;
    // The factors build on one another, as the view is not reset. The first gives 512 * 1.7 =
    // 870.4 pixels, which snapping has to turn into a whole number.
    for (double factor : {1.7, 3.3, 0.61, 11.0, 123.4, 0.013}) {
        view.Zoom(factor);
        const double pixels = view.resolution * ViewTransform::kWorldWidth;
        EXPECT_NEAR(pixels, std::round(pixels), 1e-6) << factor;
        EXPECT_GE(pixels, 41);
        // This is 100 pixels per metre across the world's width.
        EXPECT_LE(pixels, 4007501668.0);
    }
}

TEST(ViewTransformTest, ZoomAboutKeepsThePointOnScreen)
{
    ViewTransform view;
    view.Zoom(1000);
    const Tavrik::IntPoint before = view.WorldToScreen(12345.0, -67890.0);
    view.ZoomAbout(2.5, 12345.0, -67890.0);
    const Tavrik::IntPoint after = view.WorldToScreen(12345.0, -67890.0);
    // Screen points are whole pixels, so rounding alone can shift the point by one.
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
}

TEST(ViewTransformTest, PanningTheWorldOffLeavesItsEdgeOnTheOppositeSide)
{
    ViewTransform view;
    // The origin is changed directly, so KeepWorldInView has to run before worldOnScreen is read.
    // The world is brought back only until it touches the view: its right edge at 0, then its top
    // edge at 512, the view's height.
    view.originX -= 5000;  // world entirely off to the left
    view.KeepWorldInView();
    EXPECT_EQ(view.worldOnScreen.right, 0);
    view.originY += 7000;  // world entirely below
    view.KeepWorldInView();
    EXPECT_EQ(view.worldOnScreen.top, 512);
}

TEST(ViewTransformTest, WorldToScreenSaturatesFarPoints)
{
    ViewTransform view;
    view.resolution = 100;
    // 1e9 m at 100 pixels per metre is 1e11 pixels, far beyond an int. The limits are symmetric,
    // so y stops one short of the lowest int.
    const Tavrik::IntPoint far = view.WorldToScreen(1e9, 1e9);
    EXPECT_EQ(far.x, 2147483647);
    EXPECT_EQ(far.y, -2147483647);
}

TEST(ViewTransformTest, FitCentresTheRectangleAndCenterOnMovesThePoint)
{
    ViewTransform view;
    // Snapping allows only whole world widths, and the exact 0.256 pixels per metre expected here
    // would make about 10,259,204.3 pixels.
    view.snap = false;
    view.Fit({1000, 2000, 3000, 3000}, 1.0);
    // The rectangle is 2000 m by 1000 m. Its width asks for 0.256 pixels per metre and its height
    // for 0.512, and the smaller one wins so that both sides fit.
    EXPECT_DOUBLE_EQ(view.resolution, 512.0 / 2000.0);
    double x = 0;
    double y = 0;
    view.CenterWorld(x, y);
    EXPECT_NEAR(x, 2000, 1e-6);
    EXPECT_NEAR(y, 2500, 1e-6);
    const ViewTransform before = view;
    view.Fit({0, 0, 0, 10}, 1.0);  // no width
    EXPECT_TRUE(view.SameAs(before));
    view.CenterOn(-500, 700);
    view.CenterWorld(x, y);
    EXPECT_NEAR(x, -500, 1e-6);
    EXPECT_NEAR(y, 700, 1e-6);
}

TEST(ViewTransformTest, VisibleScreenRectIsTheViewWithinTheWorld)
{
    ViewTransform view;
    view.width = 1024;
    // The world keeps to the left of the wider view, so the pixels from 512 to 1024 show nothing
    // of it.
    view.KeepWorldInView();  // the world is 512 wide at the default resolution
    const PixelRect visible = view.VisibleScreenRect();
    EXPECT_EQ(visible.left, 0);
    EXPECT_EQ(visible.right, 512);
    EXPECT_EQ(visible.bottom, 512);
    const WorldRect clipped = view.ScreenRectToWorld({0, 0, 1024, 512}, true);
    EXPECT_NEAR(clipped.maxX, kHalf, 1e-6);
}

TEST(ViewTransformTest, ScaleAtUsesTheParallelRadiusAwayFromTheEquator)
{
    ViewTransform view;
    view.resolution = 1.0;  // one pixel per metre
    MercatorProjection sphere;
    sphere.SetSphere();
    double factor = 0;
    // A pixel covers 1 m and is 0.25 mm wide on the display, so the scale is 1 / 0.00025 = 4000.
    EXPECT_NEAR(view.ScaleAt(0, 0, sphere, 0.25f, &factor), 4000, 1e-9);
    EXPECT_EQ(factor, 1.0);
    double x = 0;
    double y = 0;
    sphere.Forward(10, 60, x, y);
    // At 60 degrees north the parallel is half as long as the equator (cos 60 = 0.5), so the same
    // pixel covers 0.5 m of ground and the denominator halves.
    EXPECT_NEAR(view.ScaleAt(x, y, sphere, 0.25f, &factor), 2000, 1e-6);
    EXPECT_NEAR(factor, 0.5, 1e-12);
}

TEST(ViewTransformTest, SetScaleAtReachesTheDenominatorAndIgnoresOutOfRangeOnes)
{
    ViewTransform view;
    const MercatorProjection& wgs84 = MercatorProjection::DefaultInstance();
    double x = 0;
    double y = 0;
    wgs84.Forward(-76.4, 38.9, x, y);
    const ViewTransform before = view;
    // Denominators out of range leave the view as it was and are not moved to the nearest accepted
    // one.
    view.SetScaleAt(50, x, y, wgs84, 0.28f);
    view.SetScaleAt(2e8, x, y, wgs84, 0.28f);
    EXPECT_TRUE(view.SameAs(before));
    view.snap = false;
    view.SetScaleAt(25000, x, y, wgs84, 0.28f);
    EXPECT_NEAR(view.ScaleAt(x, y, wgs84, 0.28f), 25000, 1e-3);
    view.snap = true;
    view.SetScaleAt(12000, x, y, wgs84, 0.28f);  // snapping: close, within a pixel of world width
    // The world is about 9.3 million pixels wide here, so a whole pixel of snapping changes the
    // scale by about 1e-7.
    EXPECT_NEAR(view.ScaleAt(x, y, wgs84, 0.28f) / 12000, 1.0, 1e-6);
}

TEST(ViewTransformTest, WorldRectToFixedRoundsHalfAwayAndSaturates)
{
    // Fixed units are hundredths of a metre. 0.125 is exact in binary, so 12.5 is a true half and
    // becomes 13, and -12.5 becomes -13. 3e7 m would be 3e9 units and stops at the int limit.
    EXPECT_EQ((WorldRect{0.125, -0.125, 3e7, -3e7}.ToFixed()), (Tavrik::IntRect{13, -13, 2147483647, -2147483647}));
    const WorldRect rect{-1.125, 2.5, 1e12, 0.00375};
    EXPECT_EQ(rect.ToFixed(), (Tavrik::IntRect{-113, 250, 2147483647, 0}));
    WorldRect a{0, 0, 10, 10};
    // The larger minimum and the smaller maximum are kept on each axis.
    a.Intersect({5, -5, 20, 8});
    EXPECT_EQ(a.minX, 5);
    EXPECT_EQ(a.minY, 0);
    EXPECT_EQ(a.maxX, 10);
    EXPECT_EQ(a.maxY, 8);
    // Without an overlap this gives minX 50 and maxX 10, so a caller has to compare the two before
    // using the rectangle.
    a.Intersect({50, 50, 60, 60});
    EXPECT_GT(a.minX, a.maxX);  // left inverted for callers to test
}

}  // namespace
