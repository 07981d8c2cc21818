// The hidden-object layer and the edited-object layer drawn into an image: the crosses of hidden
// objects (6 mm across, 3 pixels wide, in UINFB), the edited line's outline and vertex markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/obj_lyr.h"
#include "core/view_transform.h"
#include "editing/hidden_object_display.h"
#include "portrayal/chart.h"
#include "portrayal/pixel_size.h"
#include "portrayal/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "tests/app/layer_image_fixture.h"

namespace {

using Tavrik::Canvas;
using Tavrik::Image;
using Tavrik::ImageLock;

using IdentifyLayersTest = Tavrik::testing::LayerImageTest;

bool IsColour(const Tavrik::Rgba& pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return pixel.r == r && pixel.g == g && pixel.b == b;
}

TEST_F(IdentifyLayersTest, EachHiddenObjectIsMarkedWithACross6MmAcross)
{
    Tavrik::CHiddenObjLyr layer;
    Draw(layer);  // nothing published yet
    EXPECT_TRUE(IsColour(Pixel(100, 100), 255, 255, 255));

    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectTable::Entry(table.points, {1, 1, 1}) = {17, 0, 0};      // world (0, 0)
    table.AddPoints({2, 1, 1}, {{-5000, 5000}});                                 // a sounding at (-50, 50)
    HiddenObjectDisplaySnapshot().Publish(std::move(table));
    Draw(layer);
    const Tavrik::IntPoint centre = Screen(0, 0);
    // 3 mm arms at 0.2 mm pixels: 15 pixels along each diagonal.
    EXPECT_TRUE(IsColour(Pixel(centre.x, centre.y), 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(centre.x + 12, centre.y + 12), 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(centre.x - 12, centre.y + 12), 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(centre.x + 20, centre.y + 20), 255, 255, 255));
    EXPECT_TRUE(IsColour(Pixel(centre.x + 8, centre.y), 255, 255, 255));
    const Tavrik::IntPoint sounding = Screen(-50, 50);
    EXPECT_TRUE(IsColour(Pixel(sounding.x + 5, sounding.y - 5), 0, 0, 255));
}

TEST_F(IdentifyLayersTest, TheEditedLineIsOutlinedWithItsGrabbedVertexInRed)
{
    GeometryEditState state;
    state.active = true;
    state.kind = 2;
    state.mode = kEditModeIdle;
    state.snapEnabled = false;
    state.vertices = {{-60, -60}, {0, 0}, {60, -60}};
    state.selectedRows = {1};
    // Without a moving vertex the grabbed vertex is the one marked red.
    state.currentVertex = 1;
    Tavrik::ChartEditInput input;
    input.activeModule = 1;
    input.mouseX = 10;
    input.mouseY = 10;
    Tavrik::CObjLyr layer(input, state);
    Draw(layer);
    image_.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/edited_line.png");
    const Tavrik::IntPoint a = Screen(-60, -60);
    const Tavrik::IntPoint b = Screen(0, 0);
    const Tavrik::IntPoint mid = Screen(-30, -30);
    // Markers: a translucent black square on a vertex, a red one on the grabbed vertex.
    const Tavrik::Rgba atA = Pixel(a.x - 3, a.y + 3);
    EXPECT_LT(atA.r, 200);
    EXPECT_EQ(atA.r, atA.g);
    const Tavrik::Rgba atB = Pixel(b.x, b.y - 3);
    EXPECT_GT(atB.r, 200);
    EXPECT_LT(atB.g, 200);
    // The outline runs between the vertices (antialiased: the darkest pixel about the midpoint).
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) darkest = std::min<int>(darkest, Pixel(mid.x + dx, mid.y + dy).r);
    EXPECT_LT(darkest, 200);

    // Another module, or no active edit: nothing.
    input.activeModule = 0;
    Draw(layer);
    EXPECT_TRUE(IsColour(Pixel(b.x, b.y - 3), 255, 255, 255));
}

}  // namespace
