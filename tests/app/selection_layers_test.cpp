// The selection layers drawn into an image: the identify result in cyan (points as 6 mm squares,
// lines, translucent areas), the checked charts' extents, and the overlay records' boxes grown by
// 3 mm; and the locate tool's pin, 5 mm high with its tip on the position.
#include <gtest/gtest.h>

#include <memory>

#include "app/layers/location_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "app/layers/selection_layers.h"
#include "app/panel/correction_list.h"
#include "overlays/correction_store.h"
#include "tests/app/layer_image_fixture.h"
#include "tests/app/panel_fixture.h"

namespace Tavrik::test {
namespace {

// A 1-pixel line through pixel corners covers the two pixels beside it half each.
class SelectionLayers : public LayerImageTest {
protected:
    bool CyanNear(int x, int y)
    {
        for (const IntPoint p : {IntPoint{x, y}, IntPoint{x - 1, y}, IntPoint{x, y - 1}}) {
            const Rgba pixel = Pixel(p.x, p.y);
            if (pixel.r < 180 && pixel.g > 240 && pixel.b > 240) return true;
        }
        return false;
    }
    bool DarkNear(int x, int y) { return Pixel(x, y).r < 200 || Pixel(x - 1, y).r < 200 || Pixel(x, y - 1).r < 200; }
};

IdentifyRow HighlightRow(std::uint8_t kind, std::int32_t hit, const std::vector<IntPoint>& points,
                         const std::vector<std::int32_t>& parts)
{
    IdentifyRow row;
    row.kind = kind;
    row.objectRow = 1;
    row.hitIndex = hit;
    GeometryI& geometry = row.geometry.Edit();
    EXPECT_TRUE(geometry.AppendPoints(points.data(), static_cast<std::int32_t>(points.size())));
    for (const std::int32_t size : parts) EXPECT_TRUE(geometry.AddPart(size));
    return row;
}

TEST_F(SelectionLayers, TheChosenIdentifyResultIsDrawnInCyan)
{
    CSelIdentifyLyr layer;
    // World hundredths: the view shows -100 .. 100 m.
    const std::vector<IdentifyRow> rows{
        HighlightRow(kIdentifyKindPoint, 0, {{0, 0}}, {1}),
        HighlightRow(2, 0, {{-8000, 6000}, {8000, 6000}}, {2}),
        HighlightRow(2, 0, {{-8000, -2000}}, {1}),  // one point: no line
        HighlightRow(3, 1, {{-5000, -9000}, {5000, -9000}, {5000, -3000}, {-5000, -3000}}, {4}),
    };
    IdentifyHighlightSnapshot().Publish({rows, -1});
    Draw(layer);
    EXPECT_TRUE(IsColour(Pixel(100, 100), 255, 255, 255)) << "no result chosen, nothing drawn";

    IdentifyHighlightSnapshot().Publish({rows, 0});
    Draw(layer);
    Save("identify_highlight_hit0");
    const IntPoint centre = Screen(0, 0);
    // A square of half side 3 mm = 15 pixels, outlined only.
    EXPECT_TRUE(CyanNear(centre.x + 15, centre.y + 4));
    EXPECT_TRUE(CyanNear(centre.x - 4, centre.y - 15));
    EXPECT_TRUE(IsColour(Pixel(centre.x + 5, centre.y + 5), 255, 255, 255));
    const IntPoint line = Screen(0, 60);
    EXPECT_GT(Pixel(line.x, line.y).b, 200);
    EXPECT_LT(Pixel(line.x, line.y).r, 200);
    const IntPoint lone = Screen(-80, -20);
    EXPECT_TRUE(IsColour(Pixel(lone.x, lone.y), 255, 255, 255));
    const IntPoint area = Screen(0, -60);
    EXPECT_TRUE(IsColour(Pixel(area.x, area.y), 255, 255, 255)) << "the area belongs to another result";

    IdentifyHighlightSnapshot().Publish({rows, 1});
    Draw(layer);
    // Cyan at alpha 80 over white.
    const Rgba fill = Pixel(area.x, area.y);
    EXPECT_NEAR(fill.r, 255 - 80, 3);
    EXPECT_EQ(fill.g, 255);
    EXPECT_FALSE(CyanNear(centre.x + 15, centre.y + 4));
}

TEST_F(SelectionLayers, ThePinStandsFiveMillimetresHighOnItsPosition)
{
    CLocationLyr layer;
    layer.MoveTo({20, -30});
    Draw(layer);
    Save("location_pin");
    const IntPoint tip = Screen(20, -30);
    // 5 mm at 0.2 mm pixels: 25 pixels high, 12.5 wide for the 24 × 48 image.
    int inked = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (IsColour(Pixel(x, y), 255, 255, 255)) continue;
            ++inked;
            EXPECT_TRUE(x >= tip.x - 7 && x <= tip.x + 7 && y >= tip.y - 25 && y <= tip.y) << x << "," << y;
        }
    }
    EXPECT_GT(inked, 40);
}

TEST_F(SelectionLayers, CheckedCorrectionsInTheViewAreFramedThreeMillimetresWide)
{
    CCorrectionList list;
    const auto record = [](std::int32_t id, IntRect box, bool vertices) {
        auto made = std::make_unique<CorrectionRecord>();
        made->id = id;
        made->box = box;
        if (vertices) made->vertices = {{box.minX, box.minY}, {box.maxX, box.maxY}};
        return made;
    };
    // Hundredths of a metre; the view shows -100 .. 100 m.
    g_correctionRecords.Clear();
    g_correctionRecords.Append(record(1, {-5000, -5000, -3000, -3000}, true));    // inside
    g_correctionRecords.Append(record(2, {10000, 2000, 12000, 4000}, true));      // touches the right edge
    g_correctionRecords.Append(record(3, {10100, 5000, 12000, 6000}, true));      // beyond it
    g_correctionRecords.Append(record(4, {3000, -7000, 5000, -5000}, true));      // not checked
    g_correctionRecords.Append(record(5, {-5000, 5000, -3000, 7000}, false));     // no vertices
    auto layer = MakeCorrectionSelectionLayer();
    // Checked in the list as the user checks them: rows 1, 2, 3 and 5.
    for (const std::int32_t row : {0, 1, 2, 4}) list.Model().ClickRow(row, true, false);
    Draw(*layer);
    int inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) inked += IsColour(Pixel(x, y), 255, 255, 255) ? 0 : 1;
    EXPECT_EQ(inked, 0) << "nothing while the module is not active";
    list.Model().selection.SetModuleActive(true);
    Draw(*layer);
    Save("correction_frames");
    const IntPoint low = Screen(-50, -50);
    const IntPoint high = Screen(-30, -30);
    // The box grown by 15 pixels: its left edge stands 15 pixels left of the box's.
    EXPECT_TRUE(DarkNear(low.x - 15, (low.y + high.y) / 2));
    EXPECT_TRUE(IsColour(Pixel(low.x - 10, (low.y + high.y) / 2), 255, 255, 255));
    EXPECT_TRUE(DarkNear((low.x + high.x) / 2, high.y - 15));
    const IntPoint touching = Screen(100, 30);
    EXPECT_TRUE(DarkNear(touching.x - 15, touching.y)) << "a box on the view's edge is framed";
    const IntPoint unchecked = Screen(40, -60);
    EXPECT_TRUE(IsColour(Pixel(unchecked.x - 10 - 15, unchecked.y), 255, 255, 255));
    const IntPoint empty = Screen(-50, 60);
    EXPECT_TRUE(IsColour(Pixel(empty.x - 15, empty.y), 255, 255, 255));

    g_geometryEditState.active = true;
    Draw(*layer);
    EXPECT_FALSE(DarkNear(low.x - 15, (low.y + high.y) / 2)) << "nothing while editing";
    g_geometryEditState.active = false;
    g_correctionRecords.Clear();
}

// The chart list's checks framed on a catalogue of three charts at known extents.
class CheckedChartFrames : public PanelTest {
protected:
    void SetUp() override { ASSERT_TRUE(image.renderer_.Refresh()); }
    LayerImage image;
};

TEST_F(CheckedChartFrames, EachCheckedChartsExtentIsFramed)
{
    Open({{"INNER", kCellKindOec, 20000, {-60, -60, -20, -20}},
          {"OUTER", kCellKindOec, 50000, {10, 10, 80, 80}},
          {"AUX", kCellKindOde, 1000, {-80, 30, -40, 70}}});
    CSelCellsLyr layer([this] { return CheckedCharts(host); });
    Cells().Model().selection.Add("INNER");
    Cells().Model().selection.Add("AUX");
    Cells().Model().selection.Add("GONE");  // not in the catalogue: skipped
    image.Draw(layer);
    image.Save("checked_chart_frames");
    const IntPoint inner = image.Screen(-60, -40);
    EXPECT_LT(image.Pixel(inner.x, inner.y).r, 200);
    const IntPoint aux = image.Screen(-40, 50);
    EXPECT_LT(image.Pixel(aux.x, aux.y).r, 200);
    const IntPoint outer = image.Screen(10, 50);
    EXPECT_TRUE(IsColour(image.Pixel(outer.x, outer.y), 255, 255, 255));
}

}  // namespace
}  // namespace Tavrik::test
