// Render tiles join without seams: four tiles of half the size, side by side, show what one tile
// of the whole area shows - fills, patterns, lines and soundings across the inner borders alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/view_transform.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_passes.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "store/chart_library.h"
#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/image_compare.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

constexpr std::int32_t kHalf = 256;
constexpr std::int32_t kWhole = 2 * kHalf;

class TileSeams : public ::testing::Test {
protected:
    void SetUp() override {
        Tavrik::testing::EnsureGuiApplication();
        folder_ = TavrikTest::Chart1Cells();
        if (folder_.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
        ChartLibrary& library = GetChartLibrary();
        library.SetFolder((folder_ / "").string());
        ASSERT_NE(library.AddOecCell("AA5C1HIO"), nullptr);
        std::string error;
        ASSERT_TRUE(StartPortrayalEngine(std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb", error)) << error;
        savedCategory_ = g_displaySettings.displayCategory;
        g_displaySettings.displayCategory = 3;
    }
    void TearDown() override {
        if (folder_.empty()) return;
        g_displaySettings.displayCategory = savedCategory_;
        StopPortrayalEngine();
        GetChartLibrary().SetFolder("");
    }

public:
    // The tile (column, row) of `size` pixels drawn into `target` at (left, top).
    void DrawTile(const ViewTransform& view, std::int32_t column, std::int32_t row, std::int32_t size, Image& target,
                  std::int32_t left, std::int32_t top) {
        ImageCanvas tile(static_cast<std::uint32_t>(size));
        ASSERT_TRUE(tile.IsValid());
        tile.GetCanvas().BeginDraw();
        RenderTilePass(view, tile.GetCanvas(), column, row, Rgba{255, 255, 255, 255}, size);
        tile.GetCanvas().EndDraw();
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginImage(target));
        canvas.BeginDraw();
        canvas.DrawImageAt(tile.GetImage(), static_cast<float>(left), static_cast<float>(top), 1.0f);
        canvas.EndDraw();
        canvas.ReleaseTarget();
    }

public:
    std::filesystem::path folder_;
    std::uint8_t savedCategory_ = 2;
};

// Pixels that differ within `band` pixels of the inner borders.
std::int32_t DifferentNearBorders(Image& a, Image& b, std::int32_t band) {
    return testing::DifferentPixels(a, b, [band](std::int32_t x, std::int32_t y) {
        return std::abs(x - kHalf) < band || std::abs(y - kHalf) < band;
    });
}

// The inner vertical border of the four quarters runs exactly through (lon, lat): the resolution
// is nudged (by well under a percent) so that the point's world pixel lies on a tile edge.
void CompareAround(TileSeams& test, double lon, double lat, const std::string& name);

TEST_F(TileSeams, SoundingOnTheBorderAppearsWhole) { CompareAround(*this, -5.12471, 15.075676, "sounding"); }

TEST_F(TileSeams, PatternContinuesAcrossTheBorder) { CompareAround(*this, -5.1048, 15.0933, "pattern"); }

TEST_F(TileSeams, FillsContoursAndSoundingsAcrossBothBorders) { CompareAround(*this, -5.1210, 15.0760, "boxes"); }

void CompareAround(TileSeams& test, double lon, double lat, const std::string& name) {
    ViewTransform view;
    view.width = 900;
    view.height = 900;
    view.snap = false;
    double x = 0;
    double y = 0;
    GetChartLibrary().Projection().Forward(lon, lat, x, y);
    view.CenterOn(x, y);
    view.SetScaleAt(14000, x, y, GetChartLibrary().Projection(), g_pixelSizeMm);
    const double column = std::floor(view.resolution * x / kWhole);
    view.resolution = (column * kWhole + kHalf) / x;
    const std::int32_t c = static_cast<std::int32_t>(std::floor(view.resolution * x / kWhole));
    const std::int32_t row = static_cast<std::int32_t>(std::floor(view.resolution * y / kWhole)) + 1;
    Image whole;
    Image quarters;
    ASSERT_TRUE(whole.Create(kWhole, kWhole));
    ASSERT_TRUE(quarters.Create(kWhole, kWhole));
    test.DrawTile(view, c, row, kWhole, whole, 0, 0);
    test.DrawTile(view, 2 * c, 2 * row, kHalf, quarters, 0, 0);
    test.DrawTile(view, 2 * c + 1, 2 * row, kHalf, quarters, kHalf, 0);
    test.DrawTile(view, 2 * c, 2 * row - 1, kHalf, quarters, 0, kHalf);
    test.DrawTile(view, 2 * c + 1, 2 * row - 1, kHalf, quarters, kHalf, kHalf);
    const std::string out = TavrikTest::RenderViewsFolder().string() + "/seam_" + name + "_";
    whole.SavePng(out + "whole.png");
    quarters.SavePng(out + "quarters.png");
    EXPECT_EQ(DifferentNearBorders(whole, quarters, 12), 0) << name;
    EXPECT_LT(testing::DifferentPixels(whole, quarters), kWhole * kWhole / 1000) << name;
}

}  // namespace
}  // namespace Tavrik
