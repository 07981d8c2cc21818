// Auxiliary charts in the tile pass: a store without styles is drawn in the default looks, and a
// hidden layer is not drawn.
#include <gtest/gtest.h>

#include <string>

#include "core/shape_ref.h"
#include "core/view_transform.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/ode_portrayal.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/frames/render_passes.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "presentation/inst_list.h"
#include "presentation/instruction.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "tests/portrayal/image_compare.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/support/gui_application.h"
#include "tests/support/temp_folder.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

constexpr std::int32_t kTile = 256;
constexpr std::int32_t kTextGroup = 29;

using testing::PixelAt;

class OdePortrayal : public ::testing::Test {
protected:
    void SetUp() override {
        Tavrik::testing::EnsureGuiApplication();
        // A square area of 2 km and its centre point, around world point (1e6 m, 1e6 m).
        DataSource store;
        ASSERT_TRUE(store.Create(folder.File("aux.ode")));
        const IntPoint ring[] = {{99900000, 99900000}, {100100000, 99900000}, {100100000, 100100000},
                                 {99900000, 100100000}, {99900000, 99900000}};
        DataLayer* areas = store.CreateLayer("Areas", FieldSet{}, kLayerArea);
        ASSERT_NE(areas, nullptr);
        areas->BeginInsert();
        areas->SetGeometry(ShapeRef{kShapeAreas, 5, 0, nullptr, ring});
        ASSERT_GT(areas->WriteRow(), 0);
        ASSERT_TRUE(areas->UpdateStats());
        hiddenAreas = store.CreateLayer("Hidden", FieldSet{}, kLayerArea);
        ASSERT_NE(hiddenAreas, nullptr);
        const IntPoint far[] = {{100200000, 99900000}, {100400000, 99900000}, {100400000, 100100000},
                                {100200000, 100100000}, {100200000, 99900000}};
        hiddenAreas->BeginInsert();
        hiddenAreas->SetGeometry(ShapeRef{kShapeAreas, 5, 0, nullptr, far});
        ASSERT_GT(hiddenAreas->WriteRow(), 0);
        ASSERT_TRUE(hiddenAreas->UpdateStats());
        ASSERT_TRUE(hiddenAreas->SetHidden(true));
        // A point at the square's centre labelled with a literal by its layer style.
        DataLayer* marks = store.CreateLayer("Marks", FieldSet{}, kLayerPoint);
        ASSERT_NE(marks, nullptr);
        const IntPoint centre{100000000, 100000000};
        marks->BeginInsert();
        marks->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &centre});
        ASSERT_GT(marks->WriteRow(), 0);
        ASSERT_TRUE(marks->UpdateStats());
        auto text = std::make_unique<InstTX>();
        text->text = "'Buoy'";
        text->group = kTextGroup;
        InstList style;
        style.push_back(std::move(text));
        std::vector<std::uint8_t> stored;
        WriteInstList(style, stored, nullptr);
        ASSERT_TRUE(marks->SetStyle(stored));
        store.Close();
        ChartLibrary& library = GetChartLibrary();
        library.SetFolder((folder.Path() / "").string());
        ASSERT_NE(library.AddOdeSource("aux", 0, 0), nullptr);
        std::string error;
        ASSERT_TRUE(StartPortrayalEngine(std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb", error)) << error;
        started = true;
    }
    void TearDown() override {
        if (started) StopPortrayalEngine();
        GetChartLibrary().SetFolder("");
    }

    test::TempFolder folder;
    DataLayer* hiddenAreas = nullptr;
    bool started = false;
};

TEST_F(OdePortrayal, LayersWithoutStylesDrawTheDefaultLooks) {
    ViewTransform view;
    view.width = kTile;
    view.height = kTile;
    view.snap = false;
    view.resolution = 0.1;  // ten metres a pixel: the square is 200 pixels wide
    view.CenterOn(1.001e6, 1.0e6);
    // The tile whose left part shows the square and whose right part the hidden one.
    const std::int32_t column = static_cast<std::int32_t>(std::floor(view.resolution * 0.999e6 / kTile));
    const std::int32_t row = static_cast<std::int32_t>(std::floor(view.resolution * 1.0e6 / kTile)) + 1;
    ImageCanvas tile(kTile);
    ASSERT_TRUE(tile.IsValid());
    tile.GetCanvas().BeginDraw();
    EXPECT_TRUE(RenderTilePass(view, tile.GetCanvas(), column, row, Rgba{0, 0, 0, 0}, kTile));
    tile.GetCanvas().EndDraw();
    tile.GetImage().SavePng(TavrikTest::RenderViewsFolder().string() + "/ode_defaults.png");
    // World x 0.999e6..1.001e6 lies at tile x 0.1·x − column·256.
    const double left = view.resolution * 0.999e6 - column * kTile;
    const double top = row * kTile - view.resolution * 1.001e6;
    const Rgba yellow = g_symbolRenderer->TokenColor("CHYLW");
    const Rgba inside = PixelAt(tile.GetImage(), static_cast<std::int32_t>(left + 50), static_cast<std::int32_t>(top + 50));
    EXPECT_EQ(inside.r, yellow.r);
    EXPECT_EQ(inside.g, yellow.g);
    EXPECT_EQ(inside.b, yellow.b);
    // The hidden square (world x 1.002e6 onwards) leaves the tile transparent.
    const std::int32_t hiddenX = static_cast<std::int32_t>(view.resolution * 1.003e6 - column * kTile);
    if (hiddenX < kTile) {
        EXPECT_EQ(PixelAt(tile.GetImage(), hiddenX, static_cast<std::int32_t>(top + 100)).a, 0);
    }
}

TEST_F(OdePortrayal, LayerStyleTextsArePlacedOverTheView) {
    ViewTransform view;
    view.width = kTile;
    view.height = kTile;
    view.snap = false;
    view.resolution = 0.1;
    view.CenterOn(1.0e6, 1.0e6);
    ImageCanvas canvas(kTile);
    ASSERT_TRUE(canvas.IsValid());
    canvas.GetCanvas().BeginDraw();
    g_textStyle->Attach(&canvas.GetCanvas());
    g_symbolRenderer->BeginDraw(&canvas.GetCanvas());
    g_passTransform.Setup(view, 1);
    g_passRect = IntRect{0, 0, kTile, kTile};
    g_labelRect = g_passRect;
    g_passWorldBox = g_passTransform.ScreenBoxToWorld(g_passRect);
    g_coverageMask.Reset(0, 0, 0, 0);
    g_labelPlane.Clear();
    g_cellScale = 10000;
    g_cellScaleFactor = 1;
    const bool wasShown = g_displaySettings.textGroups[kTextGroup];
    g_displaySettings.textGroups[kTextGroup] = true;
    DataSource* source = GetChartLibrary().OpenOdeSource("aux");
    ASSERT_NE(source, nullptr);
    RenderOdeSourceLabels(*source);
    EXPECT_EQ(g_labelPlane.Count(), 1);
    // With its text group switched off the layer has no labels.
    g_labelPlane.Clear();
    g_displaySettings.textGroups[kTextGroup] = false;
    RenderOdeSourceLabels(*source);
    EXPECT_EQ(g_labelPlane.Count(), 0);
    g_displaySettings.textGroups[kTextGroup] = wasShown;
    g_symbolRenderer->EndDraw();
    g_textStyle->Detach();
    canvas.GetCanvas().EndDraw();
}

}  // namespace
}  // namespace Tavrik
