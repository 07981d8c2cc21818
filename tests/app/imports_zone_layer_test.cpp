// The zone preview layer drawn on an image for a view of the whole world and for a closer view:
// strip outlines and label boxes where the zones lie, nothing in mode 2, nothing when the strips
// are too narrow for their labels.
#include "app/layers/zone_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/view_transform.h"
#include "portrayal/view/chart.h"
#include "tests/ui/canvas/pixel_canvas.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::testing {
namespace {

constexpr Rgba kOutline{218, 70, 45, 255};

// A view whose world is `width` pixels wide, centred on the prime meridian and the equator.
ViewTransform WorldView(int width, int height)
{
    ViewTransform view;
    view.width = width;
    view.height = height;
    view.snap = false;
    view.resolution = width / ViewTransform::kWorldWidth;
    view.originX = width / 2.0;
    view.originY = height / 2.0;
    return view;
}

bool Near(const Rgba& a, const Rgba& b)
{
    return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
}

bool Empty(const PixelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// True when the column x holds the label box's green between the rows.
bool GreenInColumn(PixelCanvas& pixels, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        const Rgba p = pixels.At(x, y);
        if (p.a > 150 && p.g > p.r + 20 && p.g > p.b + 20) return true;
    }
    return false;
}

TEST(ZoneLayer, OutlinesSixDegreeStripsFromThePrimeMeridianAndLabelsThem)
{
    // 60 strips of 100 pixels: room for every label.
    const ViewTransform view = WorldView(6000, 800);
    PixelCanvas pixels(6000, 800);
    Chart chart;
    ZoneLyr layer(kZonesSixDegrees);
    layer.Draw(pixels.canvas, chart, view);
    pixels.Save("zone_layer_six_degrees");
    const ScreenRect world = view.WorldRectToScreen(view.world);
    const double strip = (world.right - world.left) / 60;
    const int prime = static_cast<int>(world.left + (world.right - world.left) / 2);
    // Edges at the prime meridian and at 6 degrees east, outlined; the middle of a strip away
    // from its label is not drawn.
    EXPECT_TRUE(Near(pixels.At(prime, 20), kOutline));
    EXPECT_TRUE(Near(pixels.At(static_cast<int>(prime + strip), 20), kOutline));
    EXPECT_TRUE(pixels.Blank(static_cast<int>(prime + strip / 2), 20));
    // The label box sits halfway up the visible band, centred on the strip.
    EXPECT_TRUE(GreenInColumn(pixels, static_cast<int>(prime + strip / 2), 340, 460));
    EXPECT_FALSE(GreenInColumn(pixels, static_cast<int>(prime + strip / 2), 0, 300));
}

TEST(ZoneLayer, DrawsNothingWhenOffOrWhenTheStripsAreNarrowerThanTheirLabels)
{
    PixelCanvas off(1200, 400);
    Chart chart;
    ZoneLyr hidden(kZonesOff);
    hidden.Draw(off.canvas, chart, WorldView(1200, 400));
    EXPECT_TRUE(Empty(off.Ink()));

    // A world 600 pixels wide gives 3-degree strips of 5 pixels.
    PixelCanvas narrow(600, 400);
    ZoneLyr three(kZonesThreeDegrees);
    three.Draw(narrow.canvas, chart, WorldView(600, 400));
    EXPECT_TRUE(Empty(narrow.Ink()));
}

}  // namespace
}  // namespace Tavrik::testing
