// The hidden-object layer, the edited-object layer and the identify highlight drawn into an
// image: the crosses of hidden objects (6 mm across, 3 pixels wide, in UINFB), the edited line's
// outline and vertex markers, and the chosen identify result in cyan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/obj_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "core/view_transform.h"
#include "editing/identify_highlight.h"
#include "editing/hidden_object_display.h"
#include "tests/app/layer_image_fixture.h"

namespace {

using IdentifyLayersTest = Tavrik::test::LayerImageTest;
using Tavrik::test::IsColour;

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
    Save("edited_line");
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

namespace identify_highlight {

IdentifyRow Row(std::uint8_t kind, std::int32_t hit, std::initializer_list<Tavrik::IntPoint> points)
{
    IdentifyRow row;
    row.kind = kind;
    row.objectRow = 1;
    row.hitIndex = hit;
    Tavrik::GeometryI& geometry = row.geometry.Edit();
    for (const Tavrik::IntPoint& p : points) geometry.AppendPoint(p.x, p.y);
    if (kind != kIdentifyKindPoint) geometry.AddPart(static_cast<std::int32_t>(points.size()));
    return row;
}

}  // namespace identify_highlight

TEST_F(IdentifyLayersTest, TheChosenIdentifyResultIsDrawnInCyanAndNoOther)
{
    using identify_highlight::Row;
    Tavrik::CSelIdentifyLyr layer;
    // Hit 0: a point at the origin; hit 1: a line from (-80, 60) to (80, 60) in world metres
    // (centimetres in the geometry); hit 2: a square area in the lower left.
    const std::vector<IdentifyRow> rows = {
        Row(kIdentifyKindPoint, 0, {{0, 0}}), Row(kIdentifyKindLine, 1, {{-8000, 6000}, {8000, 6000}}),
        Row(kIdentifyKindArea, 2, {{-9000, -9000}, {-5000, -9000}, {-5000, -5000}, {-9000, -5000}, {-9000, -9000}})};
    const Tavrik::IntPoint origin = Screen(0, 0);
    const Tavrik::IntPoint onLine = Screen(0, 60);
    const Tavrik::IntPoint inArea = Screen(-70, -70);
    const auto drawWith = [&](std::int32_t selected) {
        IdentifyHighlightSnapshot().Publish({rows, selected});
        Draw(layer);
    };

    // The outline is antialiased: some pixel within one of the edge shows it.
    const auto cyanNear = [this](int x, int y) {
        for (int d = -1; d <= 1; ++d) {
            for (const Tavrik::Rgba p : {Pixel(x + d, y), Pixel(x, y + d)})
                if (p.r < 160 && p.g > 200 && p.b > 200) return true;
        }
        return false;
    };
    drawWith(0);
    // A 6 mm square outline at 0.2 mm pixels: 15 pixels out from the point, nothing inside.
    EXPECT_TRUE(cyanNear(origin.x + 15, origin.y));
    EXPECT_TRUE(cyanNear(origin.x, origin.y - 15));
    EXPECT_TRUE(IsColour(Pixel(origin.x + 5, origin.y + 5), 255, 255, 255));
    EXPECT_TRUE(IsColour(Pixel(onLine.x, onLine.y), 255, 255, 255)) << "another result is not drawn";

    drawWith(1);
    EXPECT_GT(Pixel(onLine.x, onLine.y).g, 200);
    EXPECT_LT(Pixel(onLine.x, onLine.y).r, 100);
    EXPECT_FALSE(cyanNear(origin.x + 15, origin.y));

    drawWith(2);
    // Cyan at alpha 80 over white.
    const Tavrik::Rgba filled = Pixel(inArea.x, inArea.y);
    EXPECT_LT(filled.r, 230);
    EXPECT_EQ(filled.g, 255);
    EXPECT_EQ(filled.b, 255);

    drawWith(-1);
    EXPECT_TRUE(IsColour(Pixel(inArea.x, inArea.y), 255, 255, 255)) << "no result chosen: nothing drawn";
    IdentifyHighlightSnapshot().Clear();
}
